// The owning doubly linked list that holds hits, clusters, vehicles and interval records.
#pragma once

#include <cstddef>
#include <deque>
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
  // The pool's own move may allocate, so a move may throw; a move that throws changes neither list.
  NodeList(NodeList&& other)
      : pool_(std::move(other.pool_)),
        used_(other.used_),
        free_(std::move(other.free_)),
        oldest_(other.oldest_),
        newest_(other.newest_),
        linked_(other.linked_) {
    other.Forget();
  }
  NodeList& operator=(NodeList&& other) {
    if (this != &other) {
      pool_ = std::move(other.pool_);
      free_ = std::move(other.free_);
      used_ = other.used_;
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
    if (used_ < pool_.size()) {
      Node* n = &pool_[used_++];
      Reset(*n);
      return n;
    }
    ++used_;
    return &pool_.emplace_back();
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
    used_ = 0;
    oldest_ = newest_ = nullptr;
    linked_ = 0;
  }
  // Empties the list and frees its memory.
  void Release() {
    std::deque<Node>().swap(pool_);
    std::vector<Node*>().swap(free_);
    used_ = 0;
    oldest_ = newest_ = nullptr;
    linked_ = 0;
  }

 private:
  // Empties a list whose nodes have been handed over (or are being dropped) without allocating.
  void Forget() noexcept {
    pool_.clear();
    free_.clear();
    used_ = 0;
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

  std::deque<Node> pool_;
  std::size_t used_ = 0;     // pool nodes handed out since the last Clear
  std::vector<Node*> free_;  // handed-out nodes given back
  Node* oldest_ = nullptr;
  Node* newest_ = nullptr;
  std::size_t linked_ = 0;
};

}  // namespace lwb
