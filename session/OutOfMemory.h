#pragma once
// What every front end says when memory runs out: for a World that does not fit, and for the
// other things a door must make room for (the frames a Run keeps, a pickle's bytes).

#include <new>
#include <optional>
#include <string>

namespace quorvale {

// "a World takes 6 to 10 bytes a cell (0.4 to 0.6 GB at side 8000)", with the side when it is
// known, and that a sweep holds one World for each job.
std::string WorldMemoryHint(std::optional<int> side, bool sweep);

// Memory that ran out while making room for something other than the World, which what() names
// ("keeping the Run's frames"): a door says that, not the World's needs. The text is a literal,
// so that saying it takes no memory.
class OutOfMemoryFor : public std::bad_alloc {
public:
    explicit OutOfMemoryFor(const char* what) noexcept
        : what_(what)
    {
    }
    const char* what() const noexcept override { return what_; }

private:
    const char* what_;
};

} // namespace quorvale
