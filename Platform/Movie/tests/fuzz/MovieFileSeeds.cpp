// Seeds for the movie file reader, from the movie writer.

#include "MovieFileWriter.h"

#include <cstdio>
#include <string>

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
    int n = 0;
    for (const auto& spec : specs) {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!moviewriter::WriteMovieBytes(spec, &bytes, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        const std::string path = std::string(argv[1]) + "/seed" + std::to_string(n++);
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::fclose(f);
    }
    return 0;
}
