#pragma once

// What the command path knows of one command at run time: its name, the subsystem that owns it,
// the executor it runs on, whether it answers from an asynchronous task and how the library
// session gate admits it. Every value comes from the command's declaration
// (app/commands/declaration.hpp); nothing else states them.

#include <cstdint>
#include <string_view>

namespace varnel::app::commands {

// The subsystem that owns a command's adapter and operation.
enum class Owner : std::uint8_t {
  kNone,  // declared outside the system's lists: tests and benchmarks
  kShell,
  kStudyContent,
  kDeletion,
  kDocuments,
  kGeneratedFlashcards,
  kKnowledgeAi,
  kLessons,
  kNarration,
  kGuidesLessonsTutor,
  kCollections,
  kCollectionKnowledge,
  kStudyTargets,
  kAnnotations,
  kNotebooks,
  kAnalytics,
  kDeckPackages,
  kBackup,
  kDeviceSync,
};

// A short lower-case name of the owner, for generated files and diagnostics.
constexpr std::string_view owner_name(Owner owner) {
  switch (owner) {
    case Owner::kNone: return "none";
    case Owner::kShell: return "shell";
    case Owner::kStudyContent: return "study content";
    case Owner::kDeletion: return "deletion";
    case Owner::kDocuments: return "documents and media";
    case Owner::kGeneratedFlashcards: return "generated flashcards";
    case Owner::kKnowledgeAi: return "knowledge and AI";
    case Owner::kLessons: return "lessons";
    case Owner::kNarration: return "narration";
    case Owner::kGuidesLessonsTutor: return "study guides, lessons and tutor";
    case Owner::kCollections: return "document collections";
    case Owner::kCollectionKnowledge: return "collection knowledge";
    case Owner::kStudyTargets: return "study targets";
    case Owner::kAnnotations: return "annotations";
    case Owner::kNotebooks: return "notebooks";
    case Owner::kAnalytics: return "analytics";
    case Owner::kDeckPackages: return "deck packages";
    case Owner::kBackup: return "backup and restore";
    case Owner::kDeviceSync: return "device sync";
  }
  return "unknown";
}

// The executor a command runs on: the control executor takes the few commands that must answer
// while ordinary work is backed up (session status, cancellations, platform switches).
enum class Lane : std::uint8_t { kOrdinary, kControl };

// How the library session gate admits a call.
enum class Admission : std::uint8_t {
  // Under a lease of the library generation the call names (`libraryGeneration`); the lease is
  // held until the adapter returns, and an asynchronous task takes its own.
  kLease,
  // Without a lease: the call names its generation, and the operation, which replaces the
  // library itself, checks it (the live restore).
  kOwnGeneration,
  // Without a lease and without a generation: the command answers without a library (the
  // session status).
  kWithoutLibrary,
};

struct CommandSpec {
  std::string_view name;
  Owner owner = Owner::kNone;
  Lane lane = Lane::kOrdinary;
  bool asynchronous = false;  // the adapter answers from a task on the asynchronous runtime
  Admission admission = Admission::kLease;
};

}  // namespace varnel::app::commands
