#include "zembra/xml/tree.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "zembra/xml/chars.hpp"
#include "zembra/xml/pull_reader.hpp"
#include "zembra/xml/text_input.hpp"

namespace zembra::xml {

namespace detail {

inline constexpr std::uint32_t kNone = 0xFFFF'FFFFu;

// Grows in fixed chunks: no element ever moves and memory is touched once, which matters for
// trees of millions of nodes (doubling a vector copies it and faults in twice the pages).
template <class T>
class ChunkedVector {
 public:
  T& operator[](std::uint32_t i) { return chunks_[i >> kShift][i & kMask]; }
  const T& operator[](std::uint32_t i) const { return chunks_[i >> kShift][i & kMask]; }
  std::uint32_t size() const { return size_; }
  T& emplace_back() {
    if ((size_ >> kShift) == chunks_.size()) chunks_.push_back(std::make_unique<T[]>(std::size_t{1} << kShift));
    T& item = (*this)[size_++];
    item = T();
    return item;
  }

 private:
  static constexpr unsigned kShift = 14;
  static constexpr std::uint32_t kMask = (1u << kShift) - 1;
  std::vector<std::unique_ptr<T[]>> chunks_;
  std::uint32_t size_ = 0;
};

// A slice of the source text or, when `decoded` is set, of the decoded-text store.
struct TextRef {
  std::uint32_t offset = 0;
  std::uint32_t length : 31 = 0;
  std::uint32_t decoded : 1 = 0;
};

struct NodeRecord {
  TextRef str;  // element: qualified name; text, comment: text; PI: target
  std::uint32_t parent = kNone;
  std::uint32_t first_child = kNone;
  std::uint32_t last_child = kNone;
  std::uint32_t next_sibling = kNone;
  std::uint32_t previous_sibling = kNone;
  // Element: its first attribute; its last is before the next node's first. PI: its data's
  // index.
  std::uint32_t attributes_begin = 0;
  std::uint32_t ns = 0;  // element: namespace index
  std::uint32_t span_begin = 0;
  std::uint32_t span_end = 0;
  NodeKind kind = NodeKind::Root;
};

struct AttributeRecord {
  TextRef qname;
  TextRef value;
  std::uint32_t ns = 0;
};

struct TreeData {
  XmlText input;
  std::string decoded;  // texts that are not slices of the source
  ChunkedVector<NodeRecord> nodes;
  ChunkedVector<AttributeRecord> attributes;
  std::vector<TextRef> namespaces{TextRef()};  // index 0: no namespace
  std::vector<TextRef> pi_data;
  std::uint32_t root_element = kNone;

  std::string_view str(TextRef ref) const {
    const std::string_view base = ref.decoded ? std::string_view(decoded) : input.text();
    return base.substr(ref.offset, ref.length);
  }
  std::uint32_t attributes_end(std::uint32_t node) const {
    return node + 1 < nodes.size() ? nodes[node + 1].attributes_begin : attributes.size();
  }
};

}  // namespace detail

namespace {

using detail::AttributeRecord;
using detail::kNone;
using detail::NodeRecord;
using detail::TextRef;
using detail::TreeData;
using extractors::security::SecurityLimits;

std::size_t prefix_length(std::string_view qname) {
  const std::size_t colon = qname.find(':');
  return colon == std::string_view::npos ? 0 : colon;
}

std::string_view prefix_of(std::string_view qname) { return qname.substr(0, prefix_length(qname)); }

std::string_view local_of(std::string_view qname) {
  const std::size_t colon = qname.find(':');
  return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

class TreeBuilder {
 public:
  TreeBuilder(TreeData& tree, const TreeOptions& options)
      : tree_(tree),
        text_(tree.input.text()),
        options_(options),
        own_budget_(options.max_iterations),
        budget_(options.budget ? *options.budget : own_budget_),
        reader_(text_, ReaderOptions{options.max_depth, options.max_entity_length, nullptr}) {}

  Status run();

 private:
  struct Frame {
    std::uint32_t node;
    std::uint32_t bindings;  // size of the binding stack when the element opened
  };
  struct Binding {
    std::string_view prefix;
    std::uint32_t ns;
    std::uint32_t shadowed;  // the binding of the same prefix it hides, or kNone
  };
  struct CacheSlot {
    std::string_view prefix;
    std::uint32_t ns = 0;
    std::uint64_t generation = 0;
  };

  Status add_node(NodeKind kind, std::size_t offset, std::uint32_t& index);
  Status open_element(const Event& event);
  void close_element(const Event& event);
  Status flush_text();
  Status add_text_piece(const Event& event);
  Status add_comment_or_pi(const Event& event);
  Status bind(std::string_view prefix, TextRef uri, std::size_t offset);
  void unbind_to(std::uint32_t size);
  std::uint32_t lookup(std::string_view prefix);
  std::uint32_t intern_namespace(TextRef uri);
  Status check_qname(std::string_view qname, std::size_t offset) const;
  Status decode_value(std::string_view raw, TextRef& value);
  Status check_expanded_duplicates(std::uint32_t begin, std::uint32_t end, const Event& event);
  ZembraError error_at(std::size_t offset, std::string_view what) const { return syntax_error(text_, offset, what); }
  ZembraError reference_error(std::size_t offset, std::string_view name) const;

  // A slice of the source as a reference the tree keeps.
  TextRef ref(std::string_view view) const {
    assert(view.data() >= text_.data() && view.data() + view.size() <= text_.data() + text_.size());
    TextRef result;
    result.offset = static_cast<std::uint32_t>(view.data() - text_.data());
    result.length = static_cast<std::uint32_t>(view.size());
    return result;
  }
  // Appends decoded text to the store.
  TextRef store(std::string_view decoded) {
    TextRef result;
    result.offset = static_cast<std::uint32_t>(tree_.decoded.size());
    result.length = static_cast<std::uint32_t>(decoded.size());
    result.decoded = 1;
    tree_.decoded.append(decoded);
    return result;
  }

  TreeData& tree_;
  std::string_view text_;
  TreeOptions options_;
  IterationBudget own_budget_;
  IterationBudget& budget_;
  PullReader reader_;

  std::vector<Frame> frames_;
  std::vector<Binding> bindings_;
  std::unordered_map<std::string_view, std::uint32_t> innermost_;  // prefix -> binding index
  std::unordered_map<std::string, std::uint32_t> namespace_index_;  // namespace name -> index
  std::array<CacheSlot, 8> cache_{};
  std::uint64_t generation_ = 1;

  // The text run being collected: a single view while it is one undecoded piece, else `run_`.
  bool run_active_ = false;
  bool run_owned_ = false;
  std::size_t run_begin_ = 0;
  std::size_t run_end_ = 0;
  std::string_view run_view_;
  std::string run_;
  std::string scratch_;
  std::vector<std::pair<std::uint32_t, std::string_view>> keys_;
};

Status TreeBuilder::add_node(NodeKind kind, std::size_t offset, std::uint32_t& index) {
  // The last index is the tree's "no node".
  const std::uint64_t max_nodes = std::min<std::uint64_t>(options_.max_nodes, kNone - 1);
  if (tree_.nodes.size() >= max_nodes)
    return error_at(offset, "the document has more than " + std::to_string(max_nodes) + " nodes");
  ZEMBRA_TRY_VOID(budget_.charge());
  index = tree_.nodes.size();
  NodeRecord& record = tree_.nodes.emplace_back();
  record.kind = kind;
  record.attributes_begin = tree_.attributes.size();
  const std::uint32_t parent = frames_.back().node;
  record.parent = parent;
  NodeRecord& parent_record = tree_.nodes[parent];
  if (parent_record.last_child == kNone) {
    parent_record.first_child = index;
  } else {
    tree_.nodes[parent_record.last_child].next_sibling = index;
    record.previous_sibling = parent_record.last_child;
  }
  parent_record.last_child = index;
  return {};
}

Status TreeBuilder::run() {
  NodeRecord& root = tree_.nodes.emplace_back();
  root.kind = NodeKind::Root;
  root.span_end = static_cast<std::uint32_t>(text_.size());
  frames_.push_back(Frame{0, 0});
  bindings_.push_back(Binding{"xml", intern_namespace(store(kXmlNamespace)), kNone});
  innermost_.emplace("xml", 0);

  Event event;
  for (;;) {
    if (!reader_.read(event)) return reader_.error();
    switch (event.kind) {
      case EventKind::Text:
      case EventKind::CData:
      case EventKind::GeneralRef:
        // Outside the root element there is only white space, which a tree does not keep.
        if (frames_.size() > 1) ZEMBRA_TRY_VOID(add_text_piece(event));
        break;
      case EventKind::Start:
      case EventKind::Empty:
        ZEMBRA_TRY_VOID(flush_text());
        ZEMBRA_TRY_VOID(open_element(event));
        break;
      case EventKind::End:
        ZEMBRA_TRY_VOID(flush_text());
        close_element(event);
        break;
      case EventKind::Comment:
      case EventKind::PI:
        ZEMBRA_TRY_VOID(flush_text());
        ZEMBRA_TRY_VOID(add_comment_or_pi(event));
        break;
      case EventKind::DocType:
        return error_at(event.offset, "a DOCTYPE declaration is not allowed");
      case EventKind::Decl:
        break;
      case EventKind::Eof:
        return {};
    }
  }
}

Status TreeBuilder::add_comment_or_pi(const Event& event) {
  const bool comment = event.kind == EventKind::Comment;
  std::uint32_t index;
  ZEMBRA_TRY_VOID(add_node(comment ? NodeKind::Comment : NodeKind::ProcessingInstruction, event.offset, index));
  TextRef text;
  if (event.text.find('\r') == std::string_view::npos) {
    text = ref(event.text);
  } else {
    scratch_.clear();
    append_normalized_text(scratch_, event.text);
    text = store(scratch_);
  }
  NodeRecord& record = tree_.nodes[index];
  record.span_begin = static_cast<std::uint32_t>(event.offset);
  record.span_end = static_cast<std::uint32_t>(event.end);
  if (comment) {
    record.str = text;
  } else {
    record.str = ref(event.name);
    record.ns = static_cast<std::uint32_t>(tree_.pi_data.size());
    tree_.pi_data.push_back(text);
  }
  return {};
}

std::uint32_t TreeBuilder::intern_namespace(TextRef uri) {
  const auto [it, inserted] =
      namespace_index_.emplace(std::string(tree_.str(uri)), static_cast<std::uint32_t>(tree_.namespaces.size()));
  if (inserted) tree_.namespaces.push_back(uri);
  return it->second;
}

Status TreeBuilder::bind(std::string_view prefix, TextRef uri_ref, std::size_t offset) {
  const std::string_view uri = tree_.str(uri_ref);
  const bool xml_namespace = uri == kXmlNamespace;
  if (prefix == "xml" && !xml_namespace) return error_at(offset, "the prefix 'xml' cannot be bound to another namespace");
  if (prefix != "xml" && xml_namespace) return error_at(offset, "only the prefix 'xml' may be bound to the XML namespace");
  if (prefix == "xmlns") return error_at(offset, "the prefix 'xmlns' cannot be declared");
  if (uri == "http://www.w3.org/2000/xmlns/") return error_at(offset, "the xmlns namespace cannot be bound");
  if (!prefix.empty() && uri.empty()) return error_at(offset, "a prefix cannot be bound to an empty namespace");
  const std::uint32_t ns = uri.empty() ? 0 : intern_namespace(uri_ref);
  const auto [it, inserted] = innermost_.try_emplace(prefix, static_cast<std::uint32_t>(bindings_.size()));
  const std::uint32_t shadowed = inserted ? kNone : it->second;
  it->second = static_cast<std::uint32_t>(bindings_.size());
  bindings_.push_back(Binding{prefix, ns, shadowed});
  ++generation_;
  return {};
}

void TreeBuilder::unbind_to(std::uint32_t size) {
  if (bindings_.size() == size) return;
  while (bindings_.size() > size) {
    const Binding& binding = bindings_.back();
    if (binding.shadowed == kNone) {
      innermost_.erase(binding.prefix);
    } else {
      innermost_[binding.prefix] = binding.shadowed;
    }
    bindings_.pop_back();
  }
  ++generation_;
}

std::uint32_t TreeBuilder::lookup(std::string_view prefix) {
  // Parts use a handful of prefixes and declare them once at the root: a tiny cache in front of
  // the map answers nearly every lookup.
  const std::size_t slot = (prefix.size() * 7 + (prefix.empty() ? 0 : static_cast<unsigned char>(prefix[0]))) & 7;
  CacheSlot& cached = cache_[slot];
  if (cached.generation == generation_ && cached.prefix == prefix) return cached.ns;
  const auto it = innermost_.find(prefix);
  std::uint32_t ns;
  if (it == innermost_.end()) {
    ns = prefix.empty() ? 0 : kNone;
  } else {
    ns = bindings_[it->second].ns;
  }
  cached = CacheSlot{prefix, ns, generation_};
  return ns;
}

Status TreeBuilder::check_qname(std::string_view qname, std::size_t offset) const {
  const std::size_t colon = qname.find(':');
  if (colon == std::string_view::npos) return {};
  if (colon == 0 || colon + 1 == qname.size() || qname.find(':', colon + 1) != std::string_view::npos ||
      !chars::is_name_start(qname[colon + 1]))
    return error_at(offset, "malformed qualified name '" + std::string(qname) + "'");
  return {};
}

Status TreeBuilder::decode_value(std::string_view raw, TextRef& value) {
  if (!attribute_needs_decoding(raw)) {
    value = ref(raw);
    return {};
  }
  scratch_.clear();
  const std::size_t bad = append_attribute_value(scratch_, raw);
  if (bad != std::string_view::npos) {
    const std::size_t offset = static_cast<std::size_t>(raw.data() - text_.data()) + bad;
    return reference_error(offset, raw.substr(bad + 1, raw.find(';', bad) - bad - 1));
  }
  value = store(scratch_);
  return {};
}

ZembraError TreeBuilder::reference_error(std::size_t offset, std::string_view name) const {
  return error_at(offset, name[0] == '#' ? "character reference to a character XML does not allow"
                                         : "unknown entity '&" + std::string(name) + ";'");
}

Status TreeBuilder::open_element(const Event& event) {
  std::uint32_t index;
  ZEMBRA_TRY_VOID(add_node(NodeKind::Element, event.offset, index));
  const std::uint32_t bindings_before = static_cast<std::uint32_t>(bindings_.size());

  // Declarations first: they apply to the element's own name and to all its attributes.
  bool has_plain_attributes = false;
  for (const Attribute& attribute : event.attributes) {
    const std::string_view name = attribute.name;
    if (name.starts_with("xmlns")) {
      if (name.size() == 5 || name[5] == ':') {
        const std::string_view prefix = name.size() == 5 ? std::string_view() : name.substr(6);
        if (name.size() > 5 &&
            (prefix.empty() || prefix.find(':') != std::string_view::npos || !chars::is_name_start(prefix[0])))
          return error_at(attribute.offset, "malformed namespace declaration '" + std::string(name) + "'");
        TextRef uri;
        ZEMBRA_TRY_VOID(decode_value(attribute.value, uri));
        ZEMBRA_TRY_VOID(bind(prefix, uri, attribute.offset));
        continue;
      }
    }
    has_plain_attributes = true;
  }

  const std::uint32_t attributes_begin = tree_.attributes.size();
  std::uint32_t prefixed = 0;
  if (has_plain_attributes) {
    for (const Attribute& attribute : event.attributes) {
      const std::string_view name = attribute.name;
      if (name.starts_with("xmlns") && (name.size() == 5 || name[5] == ':')) continue;
      ZEMBRA_TRY_VOID(check_qname(name, attribute.offset));
      AttributeRecord& record = tree_.attributes.emplace_back();
      record.qname = ref(name);
      const std::size_t prefix = prefix_length(name);
      if (prefix > 0) {
        record.ns = lookup(name.substr(0, prefix));
        if (record.ns == kNone)
          return error_at(attribute.offset, "unbound namespace prefix '" + std::string(name.substr(0, prefix)) + "'");
        ++prefixed;
      }
      ZEMBRA_TRY_VOID(decode_value(attribute.value, record.value));
    }
  }
  if (prefixed > 1) ZEMBRA_TRY_VOID(check_expanded_duplicates(attributes_begin, tree_.attributes.size(), event));

  ZEMBRA_TRY_VOID(check_qname(event.name, event.offset + 1));
  const std::string_view prefix = prefix_of(event.name);
  if (prefix == "xmlns") return error_at(event.offset + 1, "an element cannot use the prefix 'xmlns'");
  const std::uint32_t ns = lookup(prefix);
  if (ns == kNone) return error_at(event.offset + 1, "unbound namespace prefix '" + std::string(prefix) + "'");

  NodeRecord& record = tree_.nodes[index];
  record.str = ref(event.name);
  record.ns = ns;
  record.span_begin = static_cast<std::uint32_t>(event.offset);
  record.span_end = static_cast<std::uint32_t>(event.end);
  if (frames_.size() == 1) tree_.root_element = index;

  if (event.kind == EventKind::Start) {
    frames_.push_back(Frame{index, bindings_before});
  } else {
    unbind_to(bindings_before);
  }
  return {};
}

Status TreeBuilder::check_expanded_duplicates(std::uint32_t begin, std::uint32_t end, const Event& event) {
  // Two prefixes bound to one namespace make two attributes with one name.
  keys_.clear();
  for (std::uint32_t a = begin; a < end; ++a) {
    const AttributeRecord& record = tree_.attributes[a];
    if (record.ns != 0) keys_.emplace_back(record.ns, local_of(tree_.str(record.qname)));
  }
  std::sort(keys_.begin(), keys_.end());
  const auto duplicate = std::adjacent_find(keys_.begin(), keys_.end());
  if (duplicate == keys_.end()) return {};
  return error_at(event.offset, "duplicate attribute '" + std::string(duplicate->second) + "' in the namespace " +
                                    std::string(tree_.str(tree_.namespaces[duplicate->first])));
}

void TreeBuilder::close_element(const Event& event) {
  const Frame frame = frames_.back();
  frames_.pop_back();
  tree_.nodes[frame.node].span_end = static_cast<std::uint32_t>(event.end);
  unbind_to(frame.bindings);
}

Status TreeBuilder::add_text_piece(const Event& event) {
  std::string_view piece = event.text;
  bool decoded = false;
  if (event.kind == EventKind::GeneralRef) {
    scratch_.clear();
    if (!append_reference(scratch_, event.name)) return reference_error(event.offset, event.name);
    decoded = true;
  } else if (piece.find('\r') != std::string_view::npos) {
    scratch_.clear();
    append_normalized_text(scratch_, piece);
    decoded = true;
  }
  if (decoded) piece = scratch_;
  if (!run_active_) {
    run_active_ = true;
    run_begin_ = event.offset;
    run_end_ = event.end;
    if (decoded) {
      run_owned_ = true;
      run_.assign(piece);
    } else {
      run_owned_ = false;
      run_view_ = piece;
    }
    return {};
  }
  if (!run_owned_) {
    run_owned_ = true;
    run_.assign(run_view_);
  }
  run_.append(piece);
  run_end_ = event.end;
  return {};
}

Status TreeBuilder::flush_text() {
  if (!run_active_) return {};
  run_active_ = false;
  // A run that decodes to nothing (an empty CDATA section) is no node.
  if (run_owned_ ? run_.empty() : run_view_.empty()) return {};
  std::uint32_t index;
  ZEMBRA_TRY_VOID(add_node(NodeKind::Text, run_begin_, index));
  NodeRecord& record = tree_.nodes[index];
  record.str = run_owned_ ? store(run_) : ref(run_view_);
  record.span_begin = static_cast<std::uint32_t>(run_begin_);
  record.span_end = static_cast<std::uint32_t>(run_end_);
  return {};
}

}  // namespace

TreeOptions TreeOptions::from_limits(const SecurityLimits& limits, IterationBudget* budget) {
  TreeOptions options;
  options.max_depth = limits.max_xml_depth;
  options.max_iterations = limits.max_iterations;
  options.max_entity_length = limits.max_entity_length;
  options.budget = budget;
  return options;
}

Result<Document> Document::parse(std::string_view bytes, const TreeOptions& options) {
  auto data = std::make_unique<TreeData>();
  data->input = ZEMBRA_TRY(prepare_xml_text(bytes));
  // Offsets and lengths are kept in 31 bits.
  if (data->input.text().size() >= 0x8000'0000u)
    return ZembraError::parsing("XML text of 2 GiB or more cannot be read into a tree");
  TreeBuilder builder(*data, options);
  ZEMBRA_TRY_VOID(builder.run());
  return Document(std::move(data));
}

Document::Document(std::unique_ptr<detail::TreeData> data) : data_(std::move(data)) {}
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

Node Document::root() const { return Node(data_.get(), 0); }
Node Document::root_element() const {
  return data_->root_element == kNone ? Node() : Node(data_.get(), data_->root_element);
}
std::string_view Document::source() const { return data_->input.text(); }
std::size_t Document::node_count() const { return data_->nodes.size(); }
Node Document::node(std::uint32_t index) const {
  return index < data_->nodes.size() ? Node(data_.get(), index) : Node();
}

const detail::NodeRecord& Node::record() const { return tree_->nodes[index_]; }
std::string_view Node::str() const { return tree_->str(record().str); }
Node Node::at(std::uint32_t index) const { return index == kNone ? Node() : Node(tree_, index); }

NodeKind Node::kind() const { return record().kind; }

std::string_view Node::qname() const { return is_element() ? str() : std::string_view(); }
std::string_view Node::prefix() const { return is_element() ? prefix_of(str()) : std::string_view(); }
std::string_view Node::local_name() const { return is_element() ? local_of(str()) : std::string_view(); }
std::string_view Node::namespace_uri() const {
  return is_element() ? tree_->str(tree_->namespaces[record().ns]) : std::string_view();
}
bool Node::has_name(std::string_view namespace_uri, std::string_view local_name) const {
  return is_element() && this->local_name() == local_name && this->namespace_uri() == namespace_uri;
}

AttributeRange Node::attributes() const {
  if (!is_element()) return AttributeRange(tree_, 0, 0);
  return AttributeRange(tree_, record().attributes_begin, tree_->attributes_end(index_));
}

std::optional<std::string_view> Node::attribute(std::string_view local_name) const {
  return attribute(std::string_view(), local_name);
}

std::optional<std::string_view> Node::attribute(std::string_view namespace_uri, std::string_view local_name) const {
  for (const AttributeView attribute : attributes())
    if (attribute.local_name() == local_name && attribute.namespace_uri() == namespace_uri) return attribute.value();
  return std::nullopt;
}

std::string_view Node::text() const {
  if (!tree_) return {};
  const NodeRecord& node = record();
  switch (node.kind) {
    case NodeKind::Text:
    case NodeKind::Comment:
      return str();
    case NodeKind::ProcessingInstruction:
      return tree_->str(tree_->pi_data[node.ns]);
    case NodeKind::Element: {
      const Node child = first_child();
      return child.is_text() ? child.str() : std::string_view();
    }
    case NodeKind::Root:
      break;
  }
  return {};
}

std::string_view Node::target() const {
  return tree_ && kind() == NodeKind::ProcessingInstruction ? str() : std::string_view();
}

Span Node::span() const { return tree_ ? Span{record().span_begin, record().span_end} : Span{}; }
std::string_view Node::source() const {
  if (!tree_) return {};
  const Span at = span();
  return tree_->input.text().substr(at.begin, at.end - at.begin);
}

Node Node::parent() const { return tree_ ? at(record().parent) : Node(); }
Node Node::first_child() const { return tree_ ? at(record().first_child) : Node(); }
Node Node::last_child() const { return tree_ ? at(record().last_child) : Node(); }
Node Node::next_sibling() const { return tree_ ? at(record().next_sibling) : Node(); }
Node Node::previous_sibling() const { return tree_ ? at(record().previous_sibling) : Node(); }

Node Node::child(std::string_view namespace_uri, std::string_view local_name) const {
  for (Node child : children())
    if (child.has_name(namespace_uri, local_name)) return child;
  return Node();
}

Node Node::next_in(Node scope) const {
  if (!tree_) return Node();
  if (const Node child = first_child()) return child;
  for (Node node = *this; node && node != scope; node = node.parent())
    if (const Node sibling = node.next_sibling()) return sibling;
  return Node();
}

const detail::AttributeRecord& AttributeView::record() const { return tree_->attributes[index_]; }
std::string_view AttributeView::qname() const { return tree_->str(record().qname); }
std::string_view AttributeView::prefix() const { return prefix_of(qname()); }
std::string_view AttributeView::local_name() const { return local_of(qname()); }
std::string_view AttributeView::namespace_uri() const { return tree_->str(tree_->namespaces[record().ns]); }
std::string_view AttributeView::value() const { return tree_->str(record().value); }

}  // namespace zembra::xml
