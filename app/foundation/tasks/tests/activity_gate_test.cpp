#include "app/foundation/tasks/activity_gate.hpp"

#include <gtest/gtest.h>

namespace varnel::tasks {
namespace {

TEST(ActivityGate, TasksRunTogetherAndKeepMaintenanceOut) {
  ActivityGate gate;
  auto first = gate.enter_task();
  auto second = gate.enter_task();
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  EXPECT_FALSE(first->is_maintenance());

  auto backup = gate.enter_maintenance();
  ASSERT_FALSE(backup.has_value());
  EXPECT_EQ(backup.error().code, "learning_maintenance_busy");
  EXPECT_EQ(backup.error().message,
            "Finish or cancel active document, collection, tutor, preparation, or device synchronization work "
            "before library maintenance; finish maintenance before starting another task.");

  // One task ending leaves the other counted.
  first->release();
  EXPECT_FALSE(gate.enter_maintenance().has_value());
  second->release();
  EXPECT_TRUE(gate.enter_maintenance().has_value());
}

TEST(ActivityGate, MaintenanceKeepsEverythingElseOut) {
  ActivityGate gate;
  auto restore = gate.enter_maintenance();
  ASSERT_TRUE(restore.has_value());
  auto tutor_memory = gate.enter_maintenance();
  auto document_task = gate.enter_task();
  ASSERT_FALSE(tutor_memory.has_value());
  ASSERT_FALSE(document_task.has_value());
  EXPECT_EQ(tutor_memory.error().code, "learning_maintenance_busy");
  EXPECT_EQ(document_task.error().code, "learning_maintenance_busy");

  restore->release();
  restore->release();  // a second release changes nothing
  auto task = gate.enter_task();
  ASSERT_TRUE(task.has_value());
  EXPECT_FALSE(gate.enter_maintenance().has_value());
}

TEST(ActivityGate, GuardsReleaseOnDestructionAndMove) {
  ActivityGate gate;
  {
    auto task = gate.enter_task();
    ASSERT_TRUE(task.has_value());
    ActivityGuard moved = std::move(*task);
    EXPECT_FALSE(gate.enter_maintenance().has_value());
  }
  auto maintenance = gate.enter_maintenance();
  EXPECT_TRUE(maintenance.has_value());
}

TEST(ActivityGate, ActiveWorkCountsTheSessionsLeases) {
  ActivityGate gate;
  struct Case {
    bool task_running;
    bool lease_held;
    bool active;
  };
  const Case cases[] = {{false, false, false}, {false, true, true}, {true, false, true}, {true, true, true}};
  for (const Case& c : cases) {
    std::optional<ActivityGuard> task;
    if (c.task_running) task.emplace(std::move(gate.enter_task().value()));
    EXPECT_EQ(gate.has_active_work([&] { return c.lease_held; }), c.active)
        << "task " << c.task_running << ", lease " << c.lease_held;
  }
}

TEST(ActivityGate, ABrokenGateRefusesEverythingAndReportsWork) {
  ActivityGate gate;
  auto running = gate.enter_task();
  ASSERT_TRUE(running.has_value());
  gate.poison();
  for (bool maintenance : {false, true}) {
    auto refused = gate.enter(maintenance);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().code, "learning_task_registry_unavailable");
    EXPECT_EQ(refused.error().message, "Task admission is unavailable. Restart varnel before trying again.");
  }
  running->release();
  EXPECT_TRUE(gate.has_active_work([] { return false; }));
}

}  // namespace
}  // namespace varnel::tasks
