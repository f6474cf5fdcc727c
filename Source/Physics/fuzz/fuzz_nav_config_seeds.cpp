// Seeds: the shipped courtyard's navigation configuration, and the same
// with comments and odd spacing.

#include "FuzzSeedFiles.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    // Binary mode keeps the file's line endings, so the seed matches it byte for byte.
    std::ifstream in(std::string(TAV_CONTENT_DIR) + "/Media/Environment/Courtyard/NavConfig.xml", std::ios::binary);
    const std::string shipped{std::istreambuf_iterator<char>(in), {}};
    // The second seed is written out by hand; the spaces around 0.3 in CellSize make the parser
    // meet padded numbers.
    const std::vector<std::string> seeds = {
        shipped,
        "<NavConfig><CellSize> 0.3 </CellSize><CellHeight>0.2</CellHeight><TileSize>32</TileSize>"
        "<TumboHeight>2</TumboHeight><TumboMaxClimb>0.9</TumboMaxClimb><TumboRadius>0.6</TumboRadius>"
        "<MaxEdgeLength>12</MaxEdgeLength><MaxEdgeError>1.3</MaxEdgeError><RegionMinSize>8</RegionMinSize>"
        "<RegionMergeSize>20</RegionMergeSize><DetailSampleDistance>0.8</DetailSampleDistance>"
        "<DetailSampleError>1</DetailSampleError><WalkableSlopeAngle>45</WalkableSlopeAngle></NavConfig>",
    };
    // The seed writer's result becomes the exit code; 2 is returned above for a wrong argument
    // count.
    return tavtest::WriteSeedFiles(argv[1], seeds, ".xml");
}
