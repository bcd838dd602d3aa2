#pragma once

// A read-only XML tree built on the pull reader. It gives what the office parsers need from a
// whole part: namespace-resolved names (namespace name plus local name, and the qualified name
// as written), attribute values and text with references decoded and line ends normalised, and
// for every node its exact byte span in the source text, so a caller can slice an element back
// out of the text (`Node::source`).
//
// A DOCTYPE declaration is refused, so no entity can ever be declared: the only references
// understood are the five predefined ones and character references; any other is an error, as
// XML requires. Every node is charged to an IterationBudget (max_iterations), the element depth
// is bounded (max_xml_depth), and both building and every walk are iterative.
//
// Nodes are small handles into the document; they stay valid while the Document lives, also
// after it is moved. Texts up to 2 GiB can be read into a tree. The input bytes must outlive the Document when they were UTF-8 already (the
// tree then points into them); transcoded input is owned by the Document.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>

#include "zembra/cancellation.hpp"
#include "zembra/extractors/security.hpp"
#include "zembra/result.hpp"

namespace zembra::xml {

inline constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

struct TreeOptions {
  std::uint64_t max_depth = 1'024;            // max_xml_depth
  std::uint64_t max_iterations = 10'000'000;  // used when no budget is given
  std::uint64_t max_nodes = 0xFFFF'FFFEu;     // the most a tree can index
  std::uint64_t max_entity_length = 1'048'576;  // longest reference name
  // Charged one iteration per node when set; otherwise the tree charges a budget of its own
  // with max_iterations.
  IterationBudget* budget = nullptr;

  static TreeOptions from_limits(const extractors::security::SecurityLimits& limits,
                                 IterationBudget* budget = nullptr);
};

enum class NodeKind : std::uint8_t { Root, Element, Text, Comment, ProcessingInstruction };

struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;  // one past the last byte
  bool operator==(const Span&) const = default;
};

namespace detail {
struct TreeData;
struct NodeRecord;
struct AttributeRecord;
}  // namespace detail

class Node;
template <class Step>
class NodeRange;
struct NextSibling;
struct NextWithin;
using ChildRange = NodeRange<NextSibling>;
using DescendantRange = NodeRange<NextWithin>;

class AttributeView {
 public:
  std::string_view qname() const;          // as written, "w:val"
  std::string_view prefix() const;         // "w", or empty
  std::string_view local_name() const;     // "val"
  std::string_view namespace_uri() const;  // empty for an unprefixed attribute
  std::string_view value() const;          // references decoded, white space normalised

 private:
  friend class Node;
  friend class AttributeRange;
  AttributeView(const detail::TreeData* tree, std::uint32_t index) : tree_(tree), index_(index) {}
  const detail::AttributeRecord& record() const;
  const detail::TreeData* tree_;
  std::uint32_t index_;
};

class AttributeRange {
 public:
  class iterator {
   public:
    using value_type = AttributeView;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    AttributeView operator*() const { return AttributeView(tree_, index_); }
    iterator& operator++() {
      ++index_;
      return *this;
    }
    iterator operator++(int) {
      iterator copy = *this;
      ++*this;
      return copy;
    }
    bool operator==(const iterator& other) const { return index_ == other.index_; }

   private:
    friend class AttributeRange;
    iterator(const detail::TreeData* tree, std::uint32_t index) : tree_(tree), index_(index) {}
    const detail::TreeData* tree_ = nullptr;
    std::uint32_t index_ = 0;
  };
  iterator begin() const { return iterator(tree_, begin_); }
  iterator end() const { return iterator(tree_, end_); }
  std::size_t size() const { return end_ - begin_; }
  bool empty() const { return begin_ == end_; }

 private:
  friend class Node;
  AttributeRange(const detail::TreeData* tree, std::uint32_t begin, std::uint32_t end)
      : tree_(tree), begin_(begin), end_(end) {}
  const detail::TreeData* tree_;
  std::uint32_t begin_;
  std::uint32_t end_;
};

class Node {
 public:
  Node() = default;  // the null node
  explicit operator bool() const { return tree_ != nullptr; }
  bool operator==(const Node& other) const { return tree_ == other.tree_ && index_ == other.index_; }

  NodeKind kind() const;
  bool is_element() const { return tree_ && kind() == NodeKind::Element; }
  bool is_text() const { return tree_ && kind() == NodeKind::Text; }

  // Elements. Empty views for other nodes.
  std::string_view qname() const;
  std::string_view prefix() const;
  std::string_view local_name() const;
  std::string_view namespace_uri() const;
  bool has_name(std::string_view namespace_uri, std::string_view local_name) const;
  AttributeRange attributes() const;
  // The value of the attribute without a namespace of this local name.
  std::optional<std::string_view> attribute(std::string_view local_name) const;
  std::optional<std::string_view> attribute(std::string_view namespace_uri, std::string_view local_name) const;

  // Text and comments: their text. Processing instructions: their data. Elements: the text of
  // the first child when that is a text node, else empty.
  std::string_view text() const;
  // Processing instructions: the target.
  std::string_view target() const;

  // The bytes of the source the node covers: for an element from "<" of its start tag to ">" of
  // its end tag; for text from its first to its last byte (references as written).
  Span span() const;
  std::string_view source() const;

  Node parent() const;
  Node first_child() const;
  Node last_child() const;
  Node next_sibling() const;
  Node previous_sibling() const;
  // The first child element with this name, or the null node.
  Node child(std::string_view namespace_uri, std::string_view local_name) const;

  // The node after this one in document order within `scope`, or the null node.
  Node next_in(Node scope) const;

  // The children, first to last.
  ChildRange children() const;
  // This node and everything below it, in document order.
  DescendantRange descendants() const;

  // Position of the node in document order (the document node is 0).
  std::uint32_t index() const { return index_; }

 private:
  friend class Document;
  Node(const detail::TreeData* tree, std::uint32_t index) : tree_(tree), index_(index) {}
  const detail::NodeRecord& record() const;
  std::string_view str() const;
  Node at(std::uint32_t index) const;

  const detail::TreeData* tree_ = nullptr;
  std::uint32_t index_ = 0;
};

// Iterates nodes by a step: the next sibling for children, the next node in document order
// within a scope for descendants.
template <class Step>
class NodeRange {
 public:
  class iterator {
   public:
    using value_type = Node;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(Node node, Step step) : node_(node), step_(step) {}
    Node operator*() const { return node_; }
    iterator& operator++() {
      node_ = step_(node_);
      return *this;
    }
    iterator operator++(int) {
      iterator copy = *this;
      ++*this;
      return copy;
    }
    bool operator==(const iterator& other) const { return node_ == other.node_; }

   private:
    Node node_;
    Step step_;
  };
  NodeRange(Node first, Step step) : first_(first), step_(step) {}
  iterator begin() const { return iterator(first_, step_); }
  iterator end() const { return iterator(Node(), step_); }

 private:
  Node first_;
  Step step_;
};

struct NextSibling {
  Node operator()(Node node) const { return node.next_sibling(); }
};
struct NextWithin {
  Node scope;
  Node operator()(Node node) const { return node.next_in(scope); }
};

inline ChildRange Node::children() const { return ChildRange(first_child(), NextSibling()); }
inline DescendantRange Node::descendants() const { return DescendantRange(*this, NextWithin{*this}); }

class Document {
 public:
  // Reads `bytes` (any encoding prepare_xml_text accepts) into a tree. Fails with a Parsing
  // error for malformed XML or a DOCTYPE, and with a Security error when a limit is crossed.
  static Result<Document> parse(std::string_view bytes, const TreeOptions& options = {});

  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  ~Document();

  // The document node: its children are the root element and the comments and processing
  // instructions around it.
  Node root() const;
  Node root_element() const;
  // The text the spans index: the input itself, or its UTF-8 transcoding.
  std::string_view source() const;
  std::size_t node_count() const;
  Node node(std::uint32_t index) const;

 private:
  explicit Document(std::unique_ptr<detail::TreeData> data);
  std::unique_ptr<detail::TreeData> data_;
};

}  // namespace zembra::xml
