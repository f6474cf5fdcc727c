// Seeds for the movie file reader, from the movie writer.

#include "MovieFileWriter.h"
#include "FuzzSeedFiles.h"

#include <cstdio>
#include <string>
#include <vector>

// Exits with 2 on wrong arguments and 1 when a spec cannot be written; otherwise the result of
// writing the seeds is the exit code.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    moviewriter::MovieSpec silent;
    silent.width = silent.height = 1;
    silent.videoTracks = 0;
    const moviewriter::MovieSpec specs[] = {moviewriter::PatternMovie(3, 2, 3), moviewriter::PatternMovie(1, 1, 1, 1),
                                            silent};
    std::vector<std::vector<uint8_t>> seeds;
    for (const auto& spec : specs) {
        std::string error;
        // The writer fills the new element in place. No file is touched until all three specs have
        // succeeded, so a failure leaves no partial set behind.
        if (!moviewriter::WriteMovieBytes(spec, &seeds.emplace_back(), &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    return tavtest::WriteSeedFiles(argv[1], seeds, "");
}
