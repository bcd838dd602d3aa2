// zembra_extract: runs one file through the engine and prints what came out, for the peer
// comparisons (bench/peers/compare) and by hand.
//
//   zembra_extract [--output plain|markdown|html|json] [--result-json] [--mime TYPE] FILE
//
// --output chooses the content's output format (plain: the content text); --result-json prints
// the whole batch result as JSON instead. Exit status: 0 done, 1 the extraction failed (its error
// on standard error), 2 a usage error.

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "zembra/core/config/extraction_config.hpp"
#include "zembra/engine/engine.hpp"
#include "zembra/types/extraction_result_json.hpp"

namespace {

int usage(std::string_view problem) {
  std::cerr << "zembra_extract: " << problem << "\n"
            << "usage: zembra_extract [--output plain|markdown|html|json] [--result-json] [--mime TYPE] FILE\n";
  return 2;
}

// The output formats whose renderers the library has; the others are refused rather than
// answered with plain text under another name.
std::optional<zembra::core::config::OutputFormat> output_format(std::string_view name) {
  using Kind = zembra::core::config::OutputFormat::Kind;
  if (name == "plain") return zembra::core::config::OutputFormat(Kind::Plain);
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  std::string output = "plain";
  bool result_json = false;
  std::optional<std::string> mime_type;
  std::optional<std::string> file;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--output" && i + 1 < argc) {
      output = argv[++i];
    } else if (arg == "--result-json") {
      result_json = true;
    } else if (arg == "--mime" && i + 1 < argc) {
      mime_type = argv[++i];
    } else if (arg.starts_with("--")) {
      return usage("unknown option " + std::string(arg));
    } else if (!file) {
      file = std::string(arg);
    } else {
      return usage("one file at a time");
    }
  }
  if (!file) return usage("no file given");
  if (output != "plain" && output != "markdown" && output != "html" && output != "json")
    return usage("unknown output format " + output);
  const auto format = output_format(output);
  if (!format) {
    std::cerr << "zembra_extract: the " << output << " output format is not available in this build\n";
    return 2;
  }

  zembra::core::config::ExtractionConfig config;
  config.output_format = *format;
  zembra::types::ExtractInput input = zembra::types::ExtractInput::from_uri(*file);
  input.mime_type = mime_type;
  const auto result = zembra::engine::Engine::new_default().extract(std::move(input), config);
  if (!result.ok()) {
    std::cerr << result.error().to_string() << "\n";
    return 1;
  }
  if (result_json) {
    const auto json = zembra::types::extraction_result_to_json(*result);
    if (!json.ok()) {
      std::cerr << json.error().to_string() << "\n";
      return 1;
    }
    std::fwrite(json->data(), 1, json->size(), stdout);
    std::fputc('\n', stdout);
    return 0;
  }
  const zembra::types::ExtractedDocument& document = result->results.front();
  const std::string& text = document.formatted_content ? *document.formatted_content : document.content;
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (!text.empty() && text.back() != '\n') std::fputc('\n', stdout);
  return 0;
}
