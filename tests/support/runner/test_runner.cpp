// main() of the folder test programs: runs the registered test that the first argument names.
#include "support/test_main.h"
#include "support/testkit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace velmor::testing {
namespace {

std::map<std::string, TestRun>& registered_tests() {
    static std::map<std::string, TestRun> tests;
    return tests;
}

std::string test_name_of(const char* file) {
    std::string name(file);
    if (const auto slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
    if (const auto dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
    return name;
}

int usage(const char* program) {
    std::fprintf(stderr, "usage: %s TEST [Qt Test options]\ntests:", program);
    for (const auto& [name, run] : registered_tests()) std::fprintf(stderr, " %s", name.c_str());
    std::fprintf(stderr, "\n");
    return 2;
}

}  // namespace

bool register_test(const char* file, TestRun run) {
    const auto [it, added] = registered_tests().emplace(test_name_of(file), run);
    if (!added) {
        std::fprintf(stderr, "two tests named %s\n", it->first.c_str());
        std::abort();
    }
    return true;
}

}  // namespace velmor::testing

int main(int argc, char** argv) {
    using namespace velmor::testing;
    if (argc < 2 || argv[1][0] == '-') return usage(argv[0]);
    const auto it = registered_tests().find(argv[1]);
    if (it == registered_tests().end()) {
        std::fprintf(stderr, "no test named %s\n", argv[1]);
        return usage(argv[0]);
    }
    // The test sees itself as the program it names: argv[0] gives the application name, and with
    // it each test's own settings and data folders, as when every test was a program of its own.
    std::string program(argv[0]);
    const auto slash = program.find_last_of('/');
    program = (slash == std::string::npos ? std::string() : program.substr(0, slash + 1)) + argv[1];
    // QtTest stops a test function after 300 s; a slower build gets as many times that as its waits.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(300000LL * wait_factor()));
    std::vector<char*> args;
    args.push_back(program.data());
    for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    return it->second(argc - 1, args.data());
}
