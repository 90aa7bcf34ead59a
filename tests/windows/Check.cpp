#include "Check.h"

#include <chrono>
#include <cstdio>
#include <exception>

namespace check {
namespace {

struct Case {
    const char* name;
    std::function<void()> body;
};

std::vector<Case>& Cases() {
    static std::vector<Case> cases;
    return cases;
}

int g_failures = 0;

}  // namespace

void Register(const char* name, std::function<void()> body) {
    Cases().push_back({name, std::move(body)});
}

void Fail(const char* file, int line, const std::string& what) {
    ++g_failures;
    std::printf("  %s:%d: %s\n", file, line, what.c_str());
    std::fflush(stdout);
}

// Arguments: names of cases to run (all when none).
int RunAll(int argc, char** argv) {
    int passed = 0, failed = 0;
    for (const Case& c : Cases()) {
        if (argc > 1) {
            bool wanted = false;
            for (int i = 1; i < argc; ++i) wanted = wanted || std::string(argv[i]) == c.name;
            if (!wanted) continue;
        }
        std::printf("[ RUN  ] %s\n", c.name);
        std::fflush(stdout);
        int before = g_failures;
        auto start = std::chrono::steady_clock::now();
        try {
            c.body();
        } catch (const Stop&) {
        } catch (const std::exception& e) {
            Fail(__FILE__, __LINE__, std::string("exception: ") + e.what());
        } catch (...) {
            Fail(__FILE__, __LINE__, "unknown exception");
        }
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
        bool ok = g_failures == before;
        (ok ? passed : failed)++;
        std::printf("[ %s ] %s (%lld ms)\n", ok ? " OK " : "FAIL", c.name,
                    static_cast<long long>(ms));
        std::fflush(stdout);
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    std::fflush(stdout);
    return failed == 0 ? 0 : 1;
}

}  // namespace check
