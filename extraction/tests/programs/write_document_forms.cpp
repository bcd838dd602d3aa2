// Writes the three forms of a generated extracted document (every optional field present, archive
// children three levels deep, images with OCR results) into a folder, for the check with
// python3-msgpack (document_forms_check.py).
//
//   zembra_write_document_forms <folder>   writes document.json, document.map.msgpack, document.array.msgpack

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/sample_document.hpp"
#include "zembra/types/document_forms.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zembra_write_document_forms <folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  const auto document = zembra::testing::sample_document(3, 2);
  const auto json = zembra::types::document_to_json(document);
  const auto map = zembra::types::document_to_msgpack(document, zembra::codec::RecordForm::Map);
  const auto array = zembra::types::document_to_msgpack(document, zembra::codec::RecordForm::Array);
  if (!json.ok() || !map.ok() || !array.ok()) {
    std::fprintf(stderr, "writing failed\n");
    return 1;
  }
  std::ofstream(folder / "document.json", std::ios::binary) << *json;
  std::ofstream(folder / "document.map.msgpack", std::ios::binary)
      .write(reinterpret_cast<const char*>(map->data()), static_cast<std::streamsize>(map->size()));
  std::ofstream(folder / "document.array.msgpack", std::ios::binary)
      .write(reinterpret_cast<const char*>(array->data()), static_cast<std::streamsize>(array->size()));
  return 0;
}
