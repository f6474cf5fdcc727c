// What the benches that run the whole program as a child share: which
// program, and starting it with its output thrown away (a bench's own output
// is its table).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace tavbench {

// The optimised build's program beside the sources (the bench's
// TAV_RELEASE_PROGRAM) unless TUMBO_PROGRAM names another.
inline std::string ProgramPath()
{
    if (const char* path = std::getenv("TUMBO_PROGRAM"))
        return path;
    return TAV_RELEASE_PROGRAM;
}

// Starts arguments[0] with the rest as its arguments, its standard output
// and error sent to /dev/null. The child's id, or -1 when it could not start.
// The argument list as posix_spawn takes it, pointing into arguments (which
// must outlive it), ended by a null.
inline std::vector<char*> ArgumentVector(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

inline pid_t SpawnQuietly(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv = ArgumentVector(arguments);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// Starts arguments[0] as SpawnQuietly does, but with its standard output
// sent into a pipe whose reading end is put in *output (closed by the
// caller). The child's id, or -1 when it could not start.
inline pid_t SpawnReadingOutput(const std::vector<std::string>& arguments, int* output)
{
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0)
        return -1;
    std::vector<char*> argv = ArgumentVector(arguments);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (spawned != 0) {
        close(ends[0]);
        return -1;
    }
    *output = ends[0];
    return pid;
}

} // namespace tavbench
