#pragma once

// The reader's and the tree's events folded the way ExpatStream folds expat's, and the
// comparison of the two streams.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/expat_oracle.hpp"
#include "zembra/xml/chars.hpp"
#include "zembra/xml/pull_reader.hpp"
#include "zembra/xml/text_input.hpp"
#include "zembra/xml/tree.hpp"

namespace zembra::testing {

// Calls sink(FoldedEvent) for the reader's events over `text`: raw names, attribute values and
// text decoded as XML decodes them. Returns the reader's error text, or "" at a clean end.
template <class Sink>
std::string fold_reader_events(std::string_view text, Sink&& sink) {
  xml::ReaderOptions options;
  options.max_depth = 1u << 20;
  xml::PullReader reader(text, options);
  FoldedEvent folded;  // reused for every event
  std::string pending;
  std::size_t depth = 0;
  auto flush = [&] {
    if (pending.empty()) return;
    folded.reset(FoldedEvent::Kind::Text);
    folded.text.swap(pending);
    sink(folded);
    pending.clear();
  };
  xml::Event event;
  for (;;) {
    if (!reader.read(event)) return reader.error().to_string();
    switch (event.kind) {
      case xml::EventKind::Text:
      case xml::EventKind::CData:
        if (depth > 0) xml::append_normalized_text(pending, event.text);
        break;
      case xml::EventKind::GeneralRef:
        if (!xml::append_reference(pending, event.name)) return "unresolvable reference " + std::string(event.name);
        break;
      case xml::EventKind::Start:
      case xml::EventKind::Empty: {
        flush();
        folded.reset(FoldedEvent::Kind::Start);
        folded.name = event.name;
        for (const xml::Attribute& attribute : event.attributes) {
          std::string& value = folded.add_attribute_name(attribute.name);
          if (xml::append_attribute_value(value, attribute.value) != std::string_view::npos)
            return "unresolvable reference in an attribute";
        }
        folded.begin = event.offset;
        folded.end = event.end;
        sink(folded);
        if (event.kind == xml::EventKind::Start) {
          ++depth;
        } else {
          folded.reset(FoldedEvent::Kind::End);
          folded.name = event.name;
          folded.begin = folded.end = event.end;
          sink(folded);
        }
        break;
      }
      case xml::EventKind::End:
        flush();
        --depth;
        folded.reset(FoldedEvent::Kind::End);
        folded.name = event.name;
        folded.begin = event.offset;
        folded.end = event.end;
        sink(folded);
        break;
      case xml::EventKind::Comment:
      case xml::EventKind::PI:
        flush();
        folded.reset(event.kind == xml::EventKind::Comment ? FoldedEvent::Kind::Comment : FoldedEvent::Kind::PI);
        if (event.kind == xml::EventKind::PI) folded.name = event.name;
        xml::append_normalized_text(folded.text, event.text);
        sink(folded);
        break;
      case xml::EventKind::Decl:
      case xml::EventKind::DocType:
        break;
      case xml::EventKind::Eof:
        flush();
        return {};
    }
  }
}

inline void assign_expanded_name(std::string& out, std::string_view namespace_uri, std::string_view local_name) {
  out.clear();
  if (!namespace_uri.empty()) {
    out.append(namespace_uri);
    out.push_back('\x01');
  }
  out.append(local_name);
}

// Calls sink(FoldedEvent) for the tree in document order, iteratively. Start events carry the
// element's span begin (their `end` is npos: the tree keeps no start-tag end); End events the
// span end.
template <class Sink>
void fold_tree_events(const xml::Document& document, Sink&& sink) {
  FoldedEvent event;  // reused for every event
  auto enter = [&](xml::Node node) {
    switch (node.kind()) {
      case xml::NodeKind::Element:
        event.reset(FoldedEvent::Kind::Start);
        assign_expanded_name(event.name, node.namespace_uri(), node.local_name());
        for (const xml::AttributeView attribute : node.attributes()) {
          std::string& value = event.add_attribute_name({});
          value = attribute.value();
          // add_attribute_name gave the pair an empty name; fill it in place.
          assign_expanded_name(event.attribute_name(event.attributes() - 1), attribute.namespace_uri(),
                               attribute.local_name());
        }
        event.begin = node.span().begin;
        event.end = std::string::npos;
        break;
      case xml::NodeKind::Text:
        event.reset(FoldedEvent::Kind::Text);
        event.text = node.text();
        break;
      case xml::NodeKind::Comment:
        event.reset(FoldedEvent::Kind::Comment);
        event.text = node.text();
        break;
      case xml::NodeKind::ProcessingInstruction:
        event.reset(FoldedEvent::Kind::PI);
        event.name = node.target();
        event.text = node.text();
        break;
      case xml::NodeKind::Root:
        return;
    }
    sink(event);
  };
  auto leave = [&](xml::Node node) {
    if (!node.is_element()) return;
    event.reset(FoldedEvent::Kind::End);
    assign_expanded_name(event.name, node.namespace_uri(), node.local_name());
    event.begin = std::string::npos;
    event.end = node.span().end;
    sink(event);
  };
  const xml::Node root = document.root();
  xml::Node node = root.first_child();
  while (node) {
    enter(node);
    if (const xml::Node child = node.first_child()) {
      node = child;
      continue;
    }
    leave(node);
    while (node && !node.next_sibling()) {
      node = node.parent();
      if (node == root) return;
      leave(node);
    }
    node = node.next_sibling();
  }
}

struct Comparison {
  std::size_t events = 0;
  bool ok = true;
};

// Compares a stream of our folded events with expat's, event by event, and the byte ranges
// where both sides know them (`check_ranges`, for UTF-8 input whose offsets agree).
class ExpatComparison {
 public:
  ExpatComparison(std::string_view bytes, bool namespaces, bool check_ranges)
      : expat_(bytes, namespaces), check_ranges_(check_ranges) {}

  void operator()(const FoldedEvent& ours) {
    if (!result_.ok) return;
    const FoldedEvent* theirs = expat_.next();
    ++result_.events;
    if (!theirs) {
      ADD_FAILURE() << "expat ended (" << expat_.error() << ") before event " << result_.events << ": " << ours;
      result_.ok = false;
      return;
    }
    if (!ours.same_content(*theirs)) {
      ADD_FAILURE() << "event " << result_.events << " differs\n ours:  " << ours << "\n expat: " << *theirs;
      result_.ok = false;
      return;
    }
    if (check_ranges_ && (ours.kind == FoldedEvent::Kind::Start || ours.kind == FoldedEvent::Kind::End)) {
      const bool begin_ok = ours.begin == std::string::npos || ours.begin == theirs->begin;
      const bool end_ok = ours.end == std::string::npos || ours.end == theirs->end;
      if (!begin_ok || !end_ok) {
        ADD_FAILURE() << "event " << result_.events << " covers other bytes\n ours:  " << ours
                      << "\n expat: " << *theirs;
        result_.ok = false;
      }
    }
  }

  // Call after our stream ended: expat must have nothing left.
  Comparison finish() {
    if (result_.ok) {
      if (const FoldedEvent* extra = expat_.next()) {
        ADD_FAILURE() << "expat has more events after " << result_.events << ": " << *extra;
        result_.ok = false;
      } else if (!expat_.error().empty()) {
        ADD_FAILURE() << "expat failed: " << expat_.error();
        result_.ok = false;
      }
    }
    return result_;
  }

 private:
  ExpatStream expat_;
  bool check_ranges_;
  Comparison result_;
};

}  // namespace zembra::testing
