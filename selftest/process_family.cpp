/*
 * Follows a program's descendants through repeated looks at the process list. Members are never
 * removed, so a process that has ended still links its children to the family. Each look first
 * narrows the span in which a member owned its identifier and only then takes in new processes, so
 * that a reused identifier brings in no strangers.
 */
#include "selftest/process_family.h"

#include <algorithm>

// The program stays at index 0, which Descendants skips.
ProcessFamily::ProcessFamily(uint32_t program_id, uint64_t program_created) {
  members_.push_back(Member{SeenProcess{program_id, 0, program_created}});
}

bool ProcessFamily::IsMember(const SeenProcess& process) const {
  return std::any_of(members_.begin(), members_.end(), [&](const Member& member) {
    return member.process.id == process.id && member.process.created == process.created;
  });
}

bool ProcessFamily::JoinsThrough(const SeenProcess& process, const Member& member) const {
  // A member with id 40, created at 100 and with ended_before 300, takes a child created at 200,
  // but not one created at 50 or 300.
  return process.parent_id == member.process.id && process.id != member.process.id &&
         process.created >= member.process.created && process.created < member.ended_before;
}

void ProcessFamily::Take(const std::vector<SeenProcess>& seen) {
  for (Member& member : members_) {
    for (const SeenProcess& process : seen) {
      if (process.id == member.process.id && process.created > member.process.created) {
        member.ended_before = std::min(member.ended_before, process.created);
      }
    }
  }
  // Until a look adds nobody: a child may be listed before its parent.
  for (bool joined = true; joined;) {
    // Each further pass needs a new member from the last one, so the loop ends.
    joined = false;
    for (const SeenProcess& process : seen) {
      if (IsMember(process)) continue;
      const bool descends = std::any_of(members_.begin(), members_.end(),
                                        [&](const Member& member) { return JoinsThrough(process, member); });
      if (descends) {
        members_.push_back(Member{process});
        joined = true;
      }
    }
  }
}

bool ProcessFamily::Knows(uint32_t id) const {
  return std::any_of(members_.begin(), members_.end(),
                     [&](const Member& member) { return member.process.id == id; });
}

std::vector<SeenProcess> ProcessFamily::Descendants() const {
  std::vector<SeenProcess> descendants;
  for (std::size_t i = 1; i < members_.size(); ++i) descendants.push_back(members_[i].process);
  return descendants;
}
