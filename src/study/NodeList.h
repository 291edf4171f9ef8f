// The owning doubly linked list that holds hits, clusters, vehicles and interval records.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace lwb {

// A doubly linked list of plain records that owns its nodes. Nodes live in a pool whose element addresses
// never move, so other records may point at them until the list is cleared; removed nodes are recycled.
// Clearing keeps the pool for the next fill (day lists are rebuilt every day); Release gives it back.
// Node needs the members `Older` and `Newer`; a node with ResetForReuse() is reset by it (keeping the
// capacity of its arrays), any other by assigning a fresh node.
template <typename Node>
class NodeList {
 public:
  NodeList() = default;
  NodeList(const NodeList&) = delete;
  NodeList& operator=(const NodeList&) = delete;
  // Moving hands over the nodes (their addresses stay), the ends and the count; the source is left empty.
  NodeList(NodeList&& other) noexcept
      : blocks_(std::move(other.blocks_)),
        block_(other.block_),
        offset_(other.offset_),
        free_(std::move(other.free_)),
        oldest_(other.oldest_),
        newest_(other.newest_),
        linked_(other.linked_) {
    other.Forget();
  }
  NodeList& operator=(NodeList&& other) noexcept {
    if (this != &other) {
      blocks_ = std::move(other.blocks_);
      free_ = std::move(other.free_);
      block_ = other.block_;
      offset_ = other.offset_;
      oldest_ = other.oldest_;
      newest_ = other.newest_;
      linked_ = other.linked_;
      other.Forget();
    }
    return *this;
  }

  Node* Oldest() const { return oldest_; }
  Node* Newest() const { return newest_; }
  bool Empty() const { return oldest_ == nullptr; }
  // Number of nodes linked into the list.
  std::size_t Size() const { return linked_; }

  // A fresh, zeroed node that belongs to this list's pool but is not linked yet.
  Node* NewNode() {
    if (!free_.empty()) {
      Node* n = free_.back();
      free_.pop_back();
      Reset(*n);
      return n;
    }
    while (block_ < blocks_.size() && offset_ == blocks_[block_].Size) {
      ++block_;
      offset_ = 0;
    }
    if (block_ < blocks_.size()) {
      Node* n = &blocks_[block_].Nodes[offset_++];
      // A node of this block handed out before the last Clear.
      if (offset_ <= blocks_[block_].Handed) {
        Reset(*n);
      } else {
        blocks_[block_].Handed = offset_;
      }
      return n;
    }
    AddBlock();
    offset_ = 1;
    blocks_[block_].Handed = 1;
    return &blocks_[block_].Nodes[0];
  }
  // A fresh node linked at the newest end.
  Node* Append() {
    Node* n = NewNode();
    LinkNewest(n);
    return n;
  }
  void LinkNewest(Node* n) {
    n->Newer = nullptr;
    n->Older = newest_;
    if (newest_) newest_->Newer = n;
    newest_ = n;
    if (!oldest_) oldest_ = n;
    ++linked_;
  }
  // Links the unlinked node n directly after pos (pos null: at the oldest end).
  void InsertAfter(Node* pos, Node* n) {
    if (!pos) {
      n->Older = nullptr;
      n->Newer = oldest_;
      if (oldest_) oldest_->Older = n;
      oldest_ = n;
      if (!newest_) newest_ = n;
    } else {
      n->Older = pos;
      n->Newer = pos->Newer;
      if (pos->Newer) pos->Newer->Older = n;
      pos->Newer = n;
      if (newest_ == pos) newest_ = n;
    }
    ++linked_;
  }
  // Takes a linked node out of the list; the node stays in the pool.
  void Unlink(Node* n) {
    if (n->Older) n->Older->Newer = n->Newer;
    if (n->Newer) n->Newer->Older = n->Older;
    if (oldest_ == n) oldest_ = n->Newer;
    if (newest_ == n) newest_ = n->Older;
    n->Older = n->Newer = nullptr;
    --linked_;
  }
  // Gives an unlinked node back to the pool for reuse.
  void Recycle(Node* n) {
    Reset(*n);
    free_.push_back(n);
  }
  void Remove(Node* n) {
    Unlink(n);
    Recycle(n);
  }
  // Empties the list; its nodes wait in the pool for reuse.
  void Clear() {
    free_.clear();
    block_ = offset_ = 0;
    oldest_ = newest_ = nullptr;
    linked_ = 0;
  }
  // Empties the list and frees its memory.
  void Release() {
    std::vector<Block>().swap(blocks_);
    std::vector<Node*>().swap(free_);
    block_ = offset_ = 0;
    oldest_ = newest_ = nullptr;
    linked_ = 0;
  }

 private:
  // Empties a list whose nodes have been handed over (or are being dropped) without allocating.
  void Forget() noexcept {
    blocks_.clear();
    free_.clear();
    block_ = offset_ = 0;
    oldest_ = newest_ = nullptr;
    linked_ = 0;
  }
  static void Reset(Node& n) {
    if constexpr (requires { n.ResetForReuse(); }) {
      n.ResetForReuse();
    } else {
      n = Node{};
    }
  }

  // Nodes come from blocks that double in size up to about 64 KiB, so that a long list lies in few,
  // large runs of memory that are walked in order.
  struct Block {
    std::unique_ptr<Node[]> Nodes;
    std::size_t Size = 0;
    std::size_t Handed = 0;  // nodes of the block ever handed out (the rest are as constructed)
  };
  static constexpr std::size_t kFirstBlockNodes = sizeof(Node) >= 512 ? 1 : 512 / sizeof(Node);
  static constexpr std::size_t kMaxBlockNodes = sizeof(Node) >= 65536 ? 1 : 65536 / sizeof(Node);

  void AddBlock() {
    const std::size_t size =
        blocks_.empty() ? kFirstBlockNodes : std::min(kMaxBlockNodes, blocks_.back().Size * 2);
    blocks_.push_back(Block{std::unique_ptr<Node[]>(new Node[size]()), size, 0});
    block_ = blocks_.size() - 1;
  }

  std::vector<Block> blocks_;
  std::size_t block_ = 0;   // block the next fresh node comes from
  std::size_t offset_ = 0;  // index of that node in the block
  std::vector<Node*> free_;  // handed-out nodes given back
  Node* oldest_ = nullptr;
  Node* newest_ = nullptr;
  std::size_t linked_ = 0;
};

}  // namespace lwb
