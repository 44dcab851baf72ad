#pragma once
// Qt's image readers and writers make their format plugins on first use, as objects of the
// thread that asked; the plugins live until the program ends, and their objects must not
// outlive that thread. Python may decode or encode from any thread, and threads end: so every
// Qt image decode and encode runs on this one thread, which lives as long as the program.

#include <functional>

namespace quorvale {

// Runs `work` on the image codec thread and returns when it is done (at once when called from
// that thread). An exception `work` throws is thrown here.
void OnImageCodecThread(const std::function<void()>& work);

} // namespace quorvale
