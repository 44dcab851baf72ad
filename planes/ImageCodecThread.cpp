/*
 * Passes work from any thread to one long-lived thread and blocks the caller until it has run. The
 * caller queues a Task from its own stack, and both sides wait on the same condition variable,
 * with one mutex guarding the queue and the done flags. The first call starts the thread.
 */
#include "ImageCodecThread.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "core/StartThread.h"

namespace quorvale {
namespace {

struct Task {
    const std::function<void()>* work = nullptr;
    std::exception_ptr failure;
    bool done = false;
};

struct CodecThread {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Task*> queue;
    std::thread::id id;

    void Serve()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return !queue.empty(); });
            Task* task = queue.front();
            queue.pop_front();
            // The work runs unlocked, so other callers can queue theirs meanwhile.
            lock.unlock();
            try {
                (*task->work)();
            } catch (...) {
                task->failure = std::current_exception();
            }
            lock.lock();
            // Once done is set and the lock released, the caller may return and its Task is gone,
            // so nothing may touch task after this.
            task->done = true;
            changed.notify_all();
        }
    }
};

CodecThread& TheCodecThread()
{
    // Never destroyed, and the thread never joined: it must outlive the plugins, which the
    // program's exit destroys.
    static CodecThread* const codec = [] {
        auto* c = new CodecThread();
        std::thread serving = StartThread<std::thread>([c] { c->Serve(); });
        // Set before the static's initialization ends, so every caller that gets the codec sees
        // the id.
        c->id = serving.get_id();
        serving.detach();
        return c;
    }();
    return *codec;
}

} // namespace

void OnImageCodecThread(const std::function<void()>& work)
{
    CodecThread& codec = TheCodecThread();
    // Queueing from the codec thread itself would wait forever for a task that only this thread
    // can run.
    if (std::this_thread::get_id() == codec.id) {
        work();
        return;
    }
    Task task;
    task.work = &work;
    std::unique_lock lock(codec.mutex);
    codec.queue.push_back(&task);
    codec.changed.notify_all();
    codec.changed.wait(lock, [&task] { return task.done; });
    if (task.failure) std::rethrow_exception(task.failure);
}

} // namespace quorvale
