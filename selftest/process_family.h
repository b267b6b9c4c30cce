#pragma once

#include <cstdint>
#include <vector>

// The processes that a test program started, and those that they started,
// wherever their programs lie: found by their parent's process identifier
// in looks at the system's processes taken while it runs. An identifier is
// given again once its process has ended, so a process joins only through
// a parent that it was created after, and before that parent's identifier
// was seen on a process created later.

struct SeenProcess {
  uint32_t id = 0;
  uint32_t parent_id = 0;
  // Its creation time, in any unit that orders times (FILETIME's).
  uint64_t created = 0;
};

class ProcessFamily {
 public:
  ProcessFamily(uint32_t program_id, uint64_t program_created);

  // Takes in one look at the system's processes (those that it lists): each
  // that descends from a member joins the family, a child of a child
  // included, whatever order they are listed in.
  void Take(const std::vector<SeenProcess>& seen);

  // True when a member has this identifier: a look need only tell the
  // creation times of processes whose own or parent's identifier is known.
  bool Knows(uint32_t id) const;

  // The processes that joined it, in the order they did: the program itself
  // is not among them.
  std::vector<SeenProcess> Descendants() const;

 private:
  struct Member {
    SeenProcess process;
    // The creation time of a later process seen with this member's
    // identifier: the member had ended before then.
    uint64_t ended_before = UINT64_MAX;
  };

  bool IsMember(const SeenProcess& process) const;
  bool JoinsThrough(const SeenProcess& process, const Member& member) const;

  std::vector<Member> members_;
};
