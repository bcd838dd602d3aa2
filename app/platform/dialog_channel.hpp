#pragma once

// The shared state of a dialog's one-shot answer channel (DialogReply is its sending half).

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "app/platform/ports.hpp"

namespace varnel::platform {

struct DialogReply::Channel {
  enum class State { Waiting, Answered, Closed };

  std::mutex mutex;
  std::condition_variable changed;
  State state = State::Waiting;
  DialogAnswer answer;
};

// Waits until the dialog answers or its reply is released. Nothing when the channel closed
// without an answer.
inline std::optional<DialogAnswer> wait_for_answer(DialogReply::Channel& channel) {
  std::unique_lock lock(channel.mutex);
  channel.changed.wait(lock, [&] { return channel.state != DialogReply::Channel::State::Waiting; });
  if (channel.state == DialogReply::Channel::State::Closed) return std::nullopt;
  return std::move(channel.answer);
}

}  // namespace varnel::platform
