#pragma once
// Starting a thread where the system may have none to give (memory or the process's thread
// limit spent): its refusal is said as memory running out, which every front end reports as
// such, never as an abort or an error of the work.

#include <new>
#include <system_error>
#include <utility>

namespace quorvale {

class NoThreadLeft : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "a thread could not be started (the system has no memory or threads left for one)"; }
};

template <class Thread, class Work> Thread StartThread(Work&& work)
{
    try {
        return Thread(std::forward<Work>(work));
    } catch (const std::system_error&) {
        throw NoThreadLeft();
    }
}

} // namespace quorvale
