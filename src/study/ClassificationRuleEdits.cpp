// Editing a scheme's rule tree in place: the scheme editor's rule buttons. The tree is a
// first-child/next-sibling tree with parent and previous-sibling links; the scheme owns its nodes.
#include <algorithm>
#include <unordered_set>

#include "study/ClassificationScheme.h"

namespace lwb {

bool ClassificationScheme::OwnsRule(const RULE_DATA* rule) const {
  if (!rule) return false;
  return std::any_of(rules_.begin(), rules_.end(), [rule](const auto& n) { return n.get() == rule; });
}

RULE_DATA* ClassificationScheme::LastRule(RULE_DATA* parent) {
  RULE_DATA* r = parent ? parent->FirstChild : root_;
  while (r && r->NextSibling) r = r->NextSibling;
  return r;
}

void ClassificationScheme::Unlink(RULE_DATA* rule) {
  if (rule->PrevSibling)
    rule->PrevSibling->NextSibling = rule->NextSibling;
  else if (rule->Parent)
    rule->Parent->FirstChild = rule->NextSibling;
  else
    root_ = rule->NextSibling;
  if (rule->NextSibling) rule->NextSibling->PrevSibling = rule->PrevSibling;
  rule->PrevSibling = nullptr;
  rule->NextSibling = nullptr;
}

bool ClassificationScheme::DeleteRule(RULE_DATA* rule) {
  if (!OwnsRule(rule)) return false;
  // The rule and everything below it, found before the links change.
  std::unordered_set<const RULE_DATA*> doomed{rule};
  if (rule->FirstChild) {
    for (const RULE_DATA* r = rule->FirstChild; r; r = r->NextPreOrder()) {
      if (!doomed.count(r->Parent)) break;  // climbed out of the rule's subtree
      doomed.insert(r);
    }
  }
  Unlink(rule);
  rules_.erase(std::remove_if(rules_.begin(), rules_.end(), [&](const auto& n) { return doomed.count(n.get()); }),
               rules_.end());
  return true;
}

bool ClassificationScheme::MoveRuleUp(RULE_DATA* rule) {
  if (!OwnsRule(rule) || !rule->PrevSibling) return false;
  RULE_DATA* before = rule->PrevSibling;
  Unlink(rule);
  // Back in, in front of its former previous sibling.
  rule->NextSibling = before;
  rule->PrevSibling = before->PrevSibling;
  if (before->PrevSibling)
    before->PrevSibling->NextSibling = rule;
  else if (rule->Parent)
    rule->Parent->FirstChild = rule;
  else
    root_ = rule;
  before->PrevSibling = rule;
  return true;
}

bool ClassificationScheme::MoveRuleDown(RULE_DATA* rule) {
  if (!OwnsRule(rule) || !rule->NextSibling) return false;
  // Moving a rule down is moving its next sibling up.
  return MoveRuleUp(rule->NextSibling);
}

bool ClassificationScheme::MoveRuleLeft(RULE_DATA* rule) {
  if (!OwnsRule(rule) || !rule->Parent) return false;
  RULE_DATA* parent = rule->Parent;
  Unlink(rule);
  rule->Parent = parent->Parent;
  rule->PrevSibling = parent;
  rule->NextSibling = parent->NextSibling;
  if (parent->NextSibling) parent->NextSibling->PrevSibling = rule;
  parent->NextSibling = rule;
  return true;
}

bool ClassificationScheme::MoveRuleRight(RULE_DATA* rule) {
  if (!OwnsRule(rule) || !rule->PrevSibling) return false;
  RULE_DATA* newParent = rule->PrevSibling;
  Unlink(rule);
  RULE_DATA* last = LastRule(newParent);
  rule->Parent = newParent;
  rule->PrevSibling = last;
  if (last)
    last->NextSibling = rule;
  else
    newParent->FirstChild = rule;
  return true;
}

RULE_DATA* ClassificationScheme::DuplicateRule(RULE_DATA* rule, bool withSubRules) {
  if (!OwnsRule(rule)) return nullptr;
  RULE_DATA* copy = AddRule(*rule, rule->Parent, rule);
  if (!withSubRules) return copy;
  // Copy the subtree level by level: each source node's sub-rules go under its copy, in order.
  std::vector<std::pair<const RULE_DATA*, RULE_DATA*>> pending{{rule, copy}};
  while (!pending.empty()) {
    auto [src, dst] = pending.back();
    pending.pop_back();
    RULE_DATA* after = nullptr;
    for (const RULE_DATA* c = src->FirstChild; c; c = c->NextSibling) {
      after = AddRule(*c, dst, after);
      pending.push_back({c, after});
    }
  }
  return copy;
}

}  // namespace lwb
