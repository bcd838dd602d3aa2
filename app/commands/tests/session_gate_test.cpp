#include "app/commands/session_gate.hpp"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

namespace varnel::app::library_session {
namespace {

using namespace std::chrono_literals;

std::string code_of(const CommandError& e) { return e.code; }

TEST(SessionGate, FreshSessionAdmitsGenerationZeroOnly) {
  auto session = Session::create();
  EXPECT_TRUE(session->enter(std::nullopt));
  EXPECT_TRUE(session->enter(0));
  auto stale = session->enter(1);
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error(), CommandError(kGenerationChangedCode, kGenerationChangedMessage));
  EXPECT_EQ(session->active_lease_count(), 0u);
}

TEST(SessionGate, LeasesCountUntilReleased) {
  auto session = Session::create();
  auto first = session->enter(0);
  auto second = session->enter(0);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(session->active_lease_count(), 2u);
  EXPECT_TRUE(session->has_active_requests());
  {
    Lease moved = std::move(*first);
    EXPECT_EQ(session->active_lease_count(), 2u);
  }
  EXPECT_EQ(session->active_lease_count(), 1u);
  second->release();
  second->release();  // a second release gives nothing back
  EXPECT_EQ(session->active_lease_count(), 0u);
  EXPECT_FALSE(session->has_active_requests());
}

TEST(SessionGate, RequestedGenerationFromPayload) {
  struct Case {
    const char* body;
    std::optional<std::uint64_t> generation;
    bool invalid;
  };
  const Case cases[] = {
      {R"({})", std::nullopt, false},
      {R"({"libraryGeneration":null})", std::nullopt, false},
      {R"({"libraryGeneration":0})", 0, false},
      {R"({"libraryGeneration":18446744073709551615})", UINT64_MAX, false},
      {R"([1,2])", std::nullopt, false},
      {R"("text")", std::nullopt, false},
      {R"({"libraryGeneration":-1})", std::nullopt, true},
      {R"({"libraryGeneration":1.5})", std::nullopt, true},
      {R"({"libraryGeneration":1.0})", std::nullopt, true},
      {R"({"libraryGeneration":1e0})", std::nullopt, true},
      {R"({"libraryGeneration":"0"})", std::nullopt, true},
      {R"({"libraryGeneration":true})", std::nullopt, true},
      {R"({"libraryGeneration":[0]})", std::nullopt, true},
      {R"({"libraryGeneration":{}})", std::nullopt, true},
  };
  for (const auto& c : cases) {
    auto parsed = json::parse_strict(c.body);
    ASSERT_TRUE(parsed) << c.body;
    auto generation = requested_generation(commands::Payload(*parsed));
    if (c.invalid) {
      ASSERT_FALSE(generation) << c.body;
      EXPECT_EQ(generation.error(),
                CommandError(kInvalidGenerationCode, kInvalidGenerationMessage));
    } else {
      ASSERT_TRUE(generation) << c.body;
      EXPECT_EQ(*generation, c.generation) << c.body;
    }
  }
  auto bytes = requested_generation(commands::Payload(commands::RawBytes{"\x01\x02"}));
  ASSERT_TRUE(bytes);
  EXPECT_FALSE(bytes->has_value());
}

TEST(SessionGate, BeginRestoreWaitsForEveryLease) {
  auto session = Session::create();
  auto a = session->enter(0);
  auto b = session->enter(0);
  ASSERT_TRUE(a && b);

  std::atomic<bool> began{false};
  auto restore = std::async(std::launch::async, [&] {
    auto replacement = session->begin_restore(0);
    began = true;
    return replacement;
  });
  // The restore is waiting: no new lease is admitted, and the stale generation is still
  // reported as changed.
  while (!session->status()->restoring) std::this_thread::sleep_for(1ms);
  auto during = session->enter(0);
  ASSERT_FALSE(during);
  EXPECT_EQ(code_of(during.error()), kRestoreInProgressCode);
  EXPECT_EQ(code_of(session->enter(5).error()), kGenerationChangedCode);

  a->release();
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(began.load()) << "one lease is still held";
  b->release();
  auto replacement = restore.get();
  ASSERT_TRUE(replacement);
  EXPECT_TRUE(began.load());

  auto generation = std::move(*replacement).finish(true);
  ASSERT_TRUE(generation);
  EXPECT_EQ(*generation, 1u);
  auto status = session->status();
  EXPECT_FALSE(status->restoring);
  EXPECT_TRUE(status->ready);
  EXPECT_EQ(code_of(session->enter(0).error()), kGenerationChangedCode);
  EXPECT_TRUE(session->enter(1));
}

TEST(SessionGate, FinishWithoutChangeKeepsTheGeneration) {
  auto session = Session::create();
  auto replacement = session->begin_restore(std::nullopt);
  ASSERT_TRUE(replacement);
  auto generation = std::move(*replacement).finish(false);
  ASSERT_TRUE(generation);
  EXPECT_EQ(*generation, 0u);
  EXPECT_FALSE(session->status()->restoring);
}

TEST(SessionGate, AbandoningBeforeAlteringLeavesTheSessionAsItWas) {
  auto session = Session::create();
  {
    auto replacement = session->begin_restore(0);
    ASSERT_TRUE(replacement);
  }
  auto status = session->status();
  EXPECT_FALSE(status->restoring);
  EXPECT_FALSE(status->recovery_required);
  EXPECT_TRUE(session->enter(0));
}

TEST(SessionGate, AbandoningAfterAlteringRequiresRecovery) {
  auto session = Session::create();
  {
    auto replacement = session->begin_restore(0);
    ASSERT_TRUE(replacement);
    replacement->set_recovery_on_abandon();
  }
  auto status = session->status();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->recovery_required);
  EXPECT_FALSE(status->ready);
  EXPECT_EQ(code_of(session->enter(0).error()), kRecoveryRequiredCode);
  EXPECT_EQ(code_of(session->begin_restore(0).error()), kRecoveryRequiredCode);
  // A stale generation is still reported as such first.
  EXPECT_EQ(code_of(session->enter(3).error()), kGenerationChangedCode);
  EXPECT_TRUE(session->enter_current().error().code == kRecoveryRequiredCode);
}

TEST(SessionGate, StatusJsonKeepsItsKeyOrder) {
  SessionStatus status;
  status.generation = 3;
  status.ready = true;
  EXPECT_EQ(*json::to_compact(json::encode(status)),
            R"({"generation":3,"ready":true,"restoring":false,"recoveryRequired":false,"lastRestore":null})");
}

}  // namespace
}  // namespace varnel::app::library_session
