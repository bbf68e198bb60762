// Child of the durability test: inserts a stream of ghosts from several threads and writes
// "<id> <serial>" to stdout only after Insert returned, until it is killed.
//   upload_stream_child <sqlite:PATH | postgresql://...> <threads> <first serial>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/log.h"
#include "tests/server/store/durability_ghost.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s DB THREADS FIRST_SERIAL\n", argv[0]);
        return 2;
    }
    echo::SetLogToStderr(false);
    std::string target = argv[1];
    ghostd::StoreOptions options;
    if (target.rfind("sqlite:", 0) == 0)
        options.sqlitePath = target.substr(7);
    else
        options.postgresUrl = target;
    options.refreshSeconds = 0;
    auto store = ghostd::GhostStore::Open(options);
    if (!store) {
        std::fprintf(stderr, "open failed: %s\n", store.error().message.c_str());
        return 1;
    }
    int threads = std::atoi(argv[2]);
    long first = std::atol(argv[3]);
    std::mutex outMutex;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (long k = 0;; ++k) {
                long serial = first + t * 1000000L + k;
                auto meta = (*store)->Insert(ghostd::test::DurabilityGhost(serial));
                if (!meta) continue;
                std::string line = std::to_string(meta->id);
                line += ' ';
                line += std::to_string(serial);
                line += '\n';
                std::lock_guard lock(outMutex);
                // One write per line, straight to the pipe: nothing waits in a buffer when the kill comes.
                if (write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(3);
            }
        });
    }
    for (auto& w : workers) w.join();
}
