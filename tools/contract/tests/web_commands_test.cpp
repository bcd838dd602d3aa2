#include "tools/contract/web_commands.hpp"

#include <gtest/gtest.h>

#include <string>

#include "app/commands/command_description.hpp"
#include "tools/contract/typescript.hpp"

namespace varnel::contract::test_records {

enum class Mode { kFast, kCareful };
constexpr auto json_enum(json::Tag<Mode>) { return json::enumeration<Mode>("Mode", {"fast", "careful"}); }

inline constexpr std::array<std::string_view, 2> kColours = {"red", "it's blue"};

struct Item {
  std::string id;
  std::optional<std::int64_t> weight;
};
constexpr auto json_record(json::Tag<Item>) {
  return json::record<Item>("Item", json::required("id", &Item::id), json::optional("weight", &Item::weight));
}

struct Basket {
  std::string colour;
  Mode mode = Mode::kFast;
  std::vector<Item> items;
  std::optional<std::vector<std::string>> labels;
  json::Value extra;
  std::optional<std::string> owner;
};
constexpr auto json_record(json::Tag<Basket>) {
  using R = Basket;
  return json::record<R>("Basket", json::required("colour", &R::colour).one_of(kColours),
                         json::defaulted("mode", &R::mode), json::required("items", &R::items),
                         json::optional("labels", &R::labels), json::defaulted("extra", &R::extra),
                         json::optional("owner", &R::owner).refusing_null());
}

struct Total {
  std::uint32_t count = 0;
};
constexpr auto json_record(json::Tag<Total>) {
  return json::record<Total>("Total", json::required("count", &Total::count));
}

struct Circle {
  double radius = 0;
};
constexpr auto json_record(json::Tag<Circle>) {
  return json::record<Circle>("Circle", json::required("radius", &Circle::radius));
}
inline constexpr std::array<std::string_view, 1> kPolygonKinds = {"hexagon"};
struct Polygon {
  std::string kind;
};
constexpr auto json_record(json::Tag<Polygon>) {
  return json::record<Polygon>("Polygon", json::required("kind", &Polygon::kind).one_of(kPolygonKinds));
}
using Shape = std::variant<Circle, Polygon>;
constexpr auto json_union(json::Tag<Shape>) { return json::tagged_union<Shape>("Shape", "kind", {"circle", ""}); }

// Another record that calls itself Total.
struct OtherTotal {
  bool all = false;
};
constexpr auto json_record(json::Tag<OtherTotal>) {
  return json::record<OtherTotal>("Total", json::required("all", &OtherTotal::all));
}

}  // namespace varnel::contract::test_records

namespace varnel::contract {
namespace {

using namespace app::commands;
using namespace test_records;

inline constexpr auto kExampleCommands = declare(
    Owner::kNone,
    command("get_status").without_library().takes().returns<Total>(),
    command("fill_basket").takes(arg<Basket>("input"), arg<std::optional<std::string>>("note")).returns<Basket>(),
    command("count_items").asynchronous().takes(arg<std::vector<Item>>("items")).returns<Total>(),
    command("draw_shape").takes(arg<Shape>("shape")).returns<void>(),
    command("tidy_up"),
    command("sort_things").takes(arg<JsonObject>("input")));

TEST(WebCommands, EveryCommandIsOneTypedFunction) {
  auto result = web_files(describe(kExampleCommands));
  ASSERT_TRUE(result.problems.empty()) << result.problems.front();
  const std::string& commands = result.files.commands_ts;
  const std::string expected[] = {
      "export const getStatus = (): Promise<T.Total> =>\n  invokeLibraryCommand<T.Total>('get_status');\n",
      // A trailing optional argument may be left out, and is then not sent.
      "export const fillBasket = (input: T.BasketInput, note?: string | null): Promise<T.Basket> =>\n"
      "  invokeLibraryCommand<T.Basket>('fill_basket', defined({ input, note }));\n",
      "export const countItems = (items: T.ItemInput[]): Promise<T.Total> =>\n"
      "  invokeLibraryCommand<T.Total>('count_items', { items });\n",
      "export const drawShape = (shape: T.Shape): Promise<null> =>\n"
      "  invokeLibraryCommand<null>('draw_shape', { shape });\n",
      // Arguments not described yet: one argument object; a result not described: unknown.
      "export const tidyUp = (args: JsonObject = {}): Promise<unknown> =>\n"
      "  invokeLibraryCommand<unknown>('tidy_up', args);\n",
      "export const sortThings = (input: JsonObject): Promise<unknown> =>\n"
      "  invokeLibraryCommand<unknown>('sort_things', { input });\n",
  };
  for (const auto& line : expected) EXPECT_NE(commands.find(line), std::string::npos) << line << "\nin\n" << commands;
  EXPECT_NE(commands.find("function defined("), std::string::npos);
  EXPECT_NE(commands.find("import type * as T from './contract';"), std::string::npos);
}

TEST(WebCommands, RecordsAreDeclaredInTheFormsTheyCrossTheBridgeIn) {
  auto result = web_files(describe(kExampleCommands));
  ASSERT_TRUE(result.problems.empty());
  const std::string& contract = result.files.contract_ts;
  const std::string expected[] = {
      // Answered: every key present, an empty optional member is null.
      "export interface Basket {\n"
      "  colour: 'red' | 'it\\'s blue';\n"
      "  mode: Mode;\n"
      "  items: Item[];\n"
      "  labels: string[] | null;\n"
      "  extra: unknown;\n"
      "  owner: string | null;\n"
      "}\n",
      // Sent: what is not required may be left out or null.
      "export interface BasketInput {\n"
      "  colour: 'red' | 'it\\'s blue';\n"
      "  mode?: Mode | null;\n"
      "  items: ItemInput[];\n"
      "  labels?: string[] | null;\n"
      "  extra?: unknown;\n"
      // Left out, but never null.
      "  owner?: string;\n"
      "}\n",
      "export interface Item {\n  id: string;\n  weight: number | null;\n}\n",
      "export interface ItemInput {\n  id: string;\n  weight?: number | null;\n}\n",
      "export type Mode = 'fast' | 'careful';\n",
      // Forms that do not differ give one declaration.
      "export interface Total {\n  count: number;\n}\n",
      "export type Shape = ({ kind: 'circle' } & Circle) | Polygon;\n",
      "export interface Polygon {\n  kind: 'hexagon';\n}\n",
      "export const COMMANDS_WITHOUT_LIBRARY: ReadonlySet<string> = new Set([\n  'get_status',\n]);\n",
  };
  for (const auto& text : expected) EXPECT_NE(contract.find(text), std::string::npos) << text << "\nin\n" << contract;
  EXPECT_EQ(contract.find("TotalInput"), std::string::npos);
  EXPECT_EQ(contract.find("ShapeInput"), std::string::npos);
}

inline constexpr auto kClashingCommands =
    declare(Owner::kNone, command("get_total").takes().returns<Total>(),
            command("get_other_total").takes().returns<OtherTotal>(),
            command("bad_key").takes(arg<std::string>("not-a-name")));

TEST(WebCommands, NameClashesAndUnusableKeysAreProblems) {
  auto result = web_files(describe(kClashingCommands));
  ASSERT_EQ(result.problems.size(), 3u);
  EXPECT_NE(result.problems[0].find("two different types are named `Total`"), std::string::npos);
  EXPECT_NE(result.problems[2].find("`not-a-name` is not an identifier"), std::string::npos);
}

TEST(WebCommands, TheSystemsCommandsGenerateWithoutProblems) {
  const auto commands = describe_system_commands();
  auto result = web_files(commands);
  for (const auto& problem : result.problems) ADD_FAILURE() << problem;
  std::size_t functions = 0;
  for (std::size_t at = 0; (at = result.files.commands_ts.find("export const ", at)) != std::string::npos; ++at) {
    ++functions;
  }
  EXPECT_EQ(functions, commands.size());
  std::size_t without_library = 0;
  for (const auto& command : commands) {
    if (command.spec.admission != Admission::kWithoutLibrary) continue;
    ++without_library;
    EXPECT_NE(result.files.contract_ts.find("  " + quoted(command.spec.name) + ",\n"), std::string::npos);
  }
  EXPECT_GT(without_library, 0u);
}

TEST(TypeScriptNames, CamelCaseAndIdentifiers) {
  EXPECT_EQ(camel_case("get_document_page_text"), "getDocumentPageText");
  EXPECT_EQ(camel_case("scan_device_pairing_qr_async"), "scanDevicePairingQrAsync");
  EXPECT_TRUE(is_identifier("libraryGeneration"));
  EXPECT_TRUE(is_identifier("_x1"));
  for (const char* bad : {"", "1x", "a-b", "a b", "ä"}) EXPECT_FALSE(is_identifier(bad)) << bad;
  EXPECT_EQ(quoted("a'b\\c"), "'a\\'b\\\\c'");
}

}  // namespace
}  // namespace varnel::contract
