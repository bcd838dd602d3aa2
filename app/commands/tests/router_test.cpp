#include "app/commands/router.hpp"

#include <future>
#include <stdexcept>
#include <set>

#include <gtest/gtest.h>

#include "app/commands/adapter.hpp"
#include "app/commands/command_table.hpp"
#include "app/commands/command_description.hpp"
#include "app/commands/tests/command_harness.hpp"

namespace varnel::app::commands {

// A record argument as the adapters of the system declare them.
namespace test_records {
struct Sample {
  std::string name;
  std::optional<std::uint64_t> count;
};
constexpr auto json_record(json::Tag<Sample>) {
  return json::record<Sample>("Sample", json::required("name", &Sample::name),
                              json::optional("count", &Sample::count));
}
}  // namespace test_records

namespace {

using namespace std::chrono_literals;
using test_records::Sample;
using testing::CommandHarness;
using testing::error_code;
using testing::Gate;

struct NeverPublished {};

TEST(CommandTable, HoldsEveryDeclaredCommandOnceWithItsKinds) {
  auto table = command_table();
  const auto declared = describe_system_commands();
  for (const auto& declaration : declared) {
    const CommandSpec* spec = find_command(declaration.spec.name);
    ASSERT_NE(spec, nullptr) << declaration.spec.name;
    EXPECT_EQ(spec->owner, declaration.spec.owner) << declaration.spec.name;
    EXPECT_NE(spec->owner, Owner::kNone) << declaration.spec.name;
    EXPECT_EQ(spec->lane, declaration.spec.lane) << declaration.spec.name;
    EXPECT_EQ(spec->asynchronous, declaration.spec.asynchronous) << declaration.spec.name;
    EXPECT_EQ(spec->admission, declaration.spec.admission) << declaration.spec.name;
  }
  EXPECT_EQ(table.size(), declared.size()) << "the table holds the declared commands and no others";
  std::set<std::string_view> names;
  for (const auto& spec : table) {
    EXPECT_TRUE(names.insert(spec.name).second) << spec.name;
    EXPECT_EQ(find_command(spec.name), &spec);
  }
}

TEST(CommandTable, MatchesWholeNamesByteForByte) {
  ASSERT_NE(find_command("get_deck"), nullptr);
  ASSERT_NE(find_command("list_decks"), nullptr);
  for (const char* near_miss : {"Get_deck", "get_deck ", "get_decks", "get_dec", "list_decksx", ""}) {
    EXPECT_EQ(find_command(near_miss), nullptr) << near_miss;
  }
  const auto* longest = find_command("stream_select_and_stage_external_imports");
  const auto* shorter = find_command("stream_select_and_stage_external_import");
  ASSERT_NE(longest, nullptr);
  ASSERT_NE(shorter, nullptr);
  EXPECT_NE(longest, shorter);
  EXPECT_EQ(find_command("stream_select_and_stage_external_importss"), nullptr);
}

TEST(CommandRouter, RefusesRegistrationsThatDisagreeWithTheTable) {
  Router router;
  auto noop = [](Invocation&&) {};
  EXPECT_THROW(router.add("no_such_command", false, noop), std::logic_error);
  EXPECT_THROW(router.add("get_deck", true, noop), std::logic_error);  // get_deck is synchronous
  router.add("get_deck", false, noop);
  EXPECT_THROW(router.add("get_deck", false, noop), std::logic_error);
  EXPECT_TRUE(router.is_registered("get_deck"));
  EXPECT_FALSE(router.is_registered("list_decks"));
}

inline constexpr auto kAdapterTestCommands = declare(
    Owner::kNone,
    command("test_echo_record")
        .takes(arg<Sample>("input"), arg<std::optional<std::int64_t>>("limit")),
    command("test_needs_state").takes(arg<Sample>("input")).returns<void>(),
    command("test_failing_operation").takes(),
    command("test_invalid_text_result").takes().returns<std::string>(),
    command("test_async_echo").asynchronous().takes(arg<Sample>("input")).returns<Sample>(),
    command("test_async_leased_input")
        .asynchronous()
        .takes(leased_arg<Sample>("input"))
        .returns<Sample>(),
    command("test_async_throw").asynchronous().takes());

class AdapterPattern : public ::testing::Test {
 protected:
  AdapterPattern()
      : harness_(specs_of(kAdapterTestCommands), [this](Router& router) {
          constexpr const auto& declared = kAdapterTestCommands;
          add<declared, "test_echo_record">(
              router, [](Sample input, std::optional<std::int64_t> limit) -> Result<json::Value> {
                json::Value out = json::encode(input);
                out["limit"] = limit ? json::Value(*limit) : json::Value(nullptr);
                return out;
              });
          add<declared, "test_needs_state">(
              router, [](NeverPublished&, Sample) -> Result<void> { return {}; },
              state<NeverPublished>("database"));
          add<declared, "test_failing_operation">(router, []() -> Result<json::Value> {
            return fail("test_failure", "The test operation failed.");
          });
          add<declared, "test_invalid_text_result">(router,
                                                    []() { return std::string("\xff\xfe"); });
          add<declared, "test_async_echo">(
              router,
              [this](AppContext& app, Sample input) -> Result<Sample> {
                leases_during_body_ = app.session().active_lease_count();
                return input;
              },
              app_handle);
          add<declared, "test_async_leased_input">(
              router, [](Sample input) -> Result<Sample> { return input; });
          add<declared, "test_async_throw">(
              router, []() -> Result<json::Value> { throw std::runtime_error("a bug"); });
        }) {}

  // Calls the router directly, bypassing the gate in front of the executors.
  CallOutcome route(const std::string& name, json::Value args) {
    auto promise = std::make_shared<std::promise<CallOutcome>>();
    auto future = promise->get_future();
    Invocation invocation{name, std::move(args),
                          Responder([promise](CallOutcome o) { promise->set_value(std::move(o)); }),
                          harness_.app};
    EXPECT_TRUE(harness_.app->router()->route_command(invocation));
    EXPECT_EQ(future.wait_for(5s), std::future_status::ready);
    return future.get();
  }

  CommandHarness harness_;
  std::uint64_t leases_during_body_ = 99;
};

TEST_F(AdapterPattern, DecodesDeclaredArgumentsAndIgnoresOtherTopLevelKeys) {
  auto outcome = harness_.call(
      "test_echo_record",
      {{"input", {{"name", "deck"}, {"count", 3}}}, {"libraryGeneration", 0}, {"unrelated", true}});
  ASSERT_TRUE(outcome.resolved) << outcome.value.dump();
  EXPECT_EQ(outcome.value, json::Value({{"name", "deck"}, {"count", 3}, {"limit", nullptr}}));

  auto with_null_optionals = harness_.call(
      "test_echo_record", {{"input", {{"name", "x"}, {"count", nullptr}}}, {"limit", nullptr}});
  ASSERT_TRUE(with_null_optionals.resolved);
  EXPECT_EQ(with_null_optionals.value["count"], nullptr);
}

TEST_F(AdapterPattern, ArgumentFailuresAnswerTheArgumentErrorText) {
  struct Case {
    json::Value args;
    std::string expected_prefix;
  };
  const std::string command = "test_echo_record";
  const Case cases[] = {
      {json::Value::object(),
       "invalid args `input` for command `test_echo_record`: command test_echo_record missing "
       "required key input"},
      {{{"input", {{"name", "x"}, {"extra", 1}}}},
       "invalid args `input` for command `test_echo_record`: "},
      {{{"input", {{"count", 1}}}}, "invalid args `input` for command `test_echo_record`: "},
      {{{"input", nullptr}}, "invalid args `input` for command `test_echo_record`: "},
      {{{"input", {{"name", "x"}}}, {"limit", 1.5}},
       "invalid args `limit` for command `test_echo_record`: "},
  };
  for (const auto& c : cases) {
    auto outcome = harness_.call(command, c.args);
    ASSERT_FALSE(outcome.resolved) << c.args.dump();
    auto text = outcome.rejection_text();
    ASSERT_TRUE(text) << "a plain text, not an error object: " << outcome.value.dump();
    EXPECT_EQ(text->rfind(c.expected_prefix, 0), 0u) << *text;
    EXPECT_GT(text->size(), c.expected_prefix.size() - 1);
  }

  auto bytes = harness_.send(command, RawBytes{"raw"}).get();
  EXPECT_EQ(bytes.rejection_text(),
            "invalid args `input` for command `test_echo_record`: command test_echo_record "
            "expected a value for key input but the IPC call used a bytes payload");
}

TEST_F(AdapterPattern, MissingStateIsNamedBeforeArgumentsAreRead) {
  auto outcome = harness_.call("test_needs_state", json::Value::object());
  auto text = outcome.rejection_text();
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("`database`"), std::string::npos) << *text;
  EXPECT_NE(text->find("`test_needs_state`"), std::string::npos) << *text;
}

TEST_F(AdapterPattern, OperationFailureIsTheErrorObjectAndBadTextIsAnEncodingFailure) {
  auto failed = harness_.call("test_failing_operation");
  EXPECT_EQ(failed.command_error(), CommandError("test_failure", "The test operation failed."));
  EXPECT_EQ(failed.value, json::Value({{"code", "test_failure"},
                                       {"message", "The test operation failed."}}));

  auto unencodable = harness_.call("test_invalid_text_result");
  EXPECT_EQ(unencodable.rejection_text(), encoding_error_text("test_invalid_text_result"));
}

TEST_F(AdapterPattern, AsynchronousTaskHoldsItsOwnLease) {
  auto outcome = harness_.call("test_async_echo", {{"input", {{"name", "a"}}}});
  ASSERT_TRUE(outcome.resolved) << outcome.value.dump();
  EXPECT_EQ(outcome.value["name"], "a");
  // The executor's lease ended when the adapter returned; the body ran under the task's own.
  EXPECT_EQ(leases_during_body_, 1u);
  EXPECT_EQ(harness_.settled_lease_count(), 0u);
}

TEST_F(AdapterPattern, AsynchronousTaskEntersTheGateWithTheCallsGeneration) {
  auto stale = route("test_async_echo", {{"input", {{"name", "a"}}}, {"libraryGeneration", 4}});
  EXPECT_EQ(error_code(stale), library_session::kGenerationChangedCode);

  auto malformed = route("test_async_echo", {{"input", {{"name", "a"}}}, {"libraryGeneration", -4}});
  auto text = malformed.rejection_text();
  ASSERT_TRUE(text);
  EXPECT_EQ(text->rfind("invalid args `libraryGeneration` for command `test_async_echo`: ", 0), 0u);
  EXPECT_EQ(harness_.app->session().active_lease_count(), 0u);
}

TEST_F(AdapterPattern, LeasedInputThatDoesNotDecodeIsASerializationError) {
  auto outcome = route("test_async_leased_input", {{"input", {{"name", 5}}}});
  EXPECT_EQ(error_code(outcome), "serialization_error");
  EXPECT_EQ(harness_.app->session().active_lease_count(), 0u);
  auto ok = route("test_async_leased_input", {{"input", {{"name", "n"}}}});
  EXPECT_TRUE(ok.resolved);
}

TEST_F(AdapterPattern, AsynchronousTaskThatThrowsIsAnsweredAndGivesItsLeaseBack) {
  auto outcome = route("test_async_throw", json::Value::object());
  EXPECT_EQ(outcome.command_error(), CommandError(kPanickedCode, kPanickedMessage));
  EXPECT_EQ(harness_.app->session().active_lease_count(), 0u);
}

}  // namespace
}  // namespace varnel::app::commands
