// The kinetra_character command: a refused description writes nothing and
// names the file, the JSON path and the reason; the game's biped with its
// motions gives the same text every run, which the asset writer takes.

#include "CharacterTestSupport.h"

#include "TempDir.h"

#include <filesystem>

namespace {

std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(CharacterCommand, RefusesWithTheFaultAndWritesNothing)
{
    tavtest::TempDir dir;
    const std::filesystem::path root = dir.Path();
    {
        std::ofstream bad(root / "bad.json");
        bad << R"({"joints": [{"name": "A"}, {"name": "A", "parent": "A"}]})";
    }
    const std::string run = std::string(KINETRA_CHARACTER_COMMAND) + " " + (root / "bad.json").string() + " " +
                            (root / "out.json").string() + " 2>" + (root / "err.txt").string();
    EXPECT_NE(std::system(run.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(root / "out.json"));
    const std::string err = readText(root / "err.txt");
    EXPECT_NE(err.find("bad.json: $.joints[1].name: the joint name \"A\" is given twice"), std::string::npos) << err;
}

TEST(CharacterCommand, TheBipedAndItsMotionsGiveTheSameTextEveryRun)
{
    tavtest::TempDir dir;
    const std::filesystem::path root = dir.Path();
    const std::string content = KINETRA_CHARACTER_CONTENT_DIR;
    for (const char* out : {"a.json", "b.json"})
    {
        const std::string run = std::string(KINETRA_CHARACTER_COMMAND) + " " + content + "/biped.json " + content +
                                "/biped_motions.json " + (root / out).string();
        ASSERT_EQ(std::system(run.c_str()), 0);
    }
    const std::string a = readText(root / "a.json");
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, readText(root / "b.json"));
    KinetraTools::BundleDescription d;
    std::string error;
    ASSERT_TRUE(KinetraTools::readBundleDescription(a, d, error)) << error;
    // idle, walk and jog in two formats; the jog's eight cut turns (four angles, each lead foot); walk-to-idle
    // (the get-up's steadying) and the walk's twenty stops (each angle and lead foot, settled and quick),
    // six key-pose clips, run, the two get-ups (from the
    // back and from the front), the level-up start and end, the three trampoline bounces, its climb, its move and its
    // exit, the jump off a high place, the skating get-on and glide, the spin's start, reach and its mirror,
    // the fifteen step turns (three ways, five turns) and five turns stepped on the spot, the fighting stance's
    // four shuffle steps; the guard and its mirror, the four lunges (the right one
    // the left's mirror), the taunt, two misses, the freeze's eight statues, the screen tap, the wardrobe's pose
    // and seven reactions (three of them outfit changes), the five attacks (jab, cross, front kick, knee and head
    // butt) and their mirrors, the six turns on the spot and their mirrors, the celebration and the two
    // disapprovals; the hide, the sneeze and its spoiling, the two tired idles, the roundabout's slow and fast
    // pushes, the medium and long jumps off and the other get-on to the ice; the ultimate suit's and the snow's
    // reactions; the standing idle's fifteen variations; sparring's gloves on and off, guard, three pads up, held,
    // waved and hit, its great finish and the sad and happy reactions; the skating glide's three poses; the high
    // five's way up, its four raised hands, their four waves, the twelve changes of side and each side's three ways
    // down; the press-ups' way down, plank held and press-up (each fresh and tired) and way up; the back flips'
    // way in, flip and landing; scrubbing the floor's way down, scrub and way up; the idle's floor training, hand
    // stand and balance on one leg; the trampoline's star jump and back flip; the meditation's sit-down, its
    // stand-up and its fall; the trampoline landing's pose in the air and its landing on the bed; the get-ups from
    // the front and the back, their fast versions and the tickled Tumbo's scrambles up from its back and front; the
    // close looks at the squirrel, the chicken and the ball gun; the Kumbara's X, T, hand stand, tree and Superman
    // poses; the deflections' palm, fist, chop and block, each out, forward and across, low, middle and high; the
    // punch bag's two hooks, low, high and back kicks, its sway in, held and out, and the guard's way back to the
    // idle; the floor training's way down, its round of poses and its three ways up; the balloon passed from hand to
    // hand; the poses held up by an arm and (two ways) by a leg and dragged by the head, the dusting off after a
    // drag, the pleased and the turned-down reactions and the belt's two, in place of the one reaction they shared;
    // the standing idle's eleven small variations; the seventy-five strikes outside the punch bag's table (its
    // new attacks and its misses, the rally's returns, the deflect's specials, the trampoline's aerial strikes);
    // the ways into and out of the deflect's guard; the jog's five starts from standing and their mirrors; its ten stops
    // (five angles, each foot); the deflect's three cowers, the ways into and out of each and from each to the others
    // and the reflected ones; the deflect guard's four turns and its two shuffles along the line; the
    // untrained deflect's six swipes; the twenty-one reactions to a poke (three on the belly, three on the chest,
    // two on each foot and the right foot's stamp, three on the left hand and two on the right, two on each eye and
    // one on both); the walk's ten starts (five angles, each lead foot); the floor sleep's way down, its three
    // sleeping poses, the four changes between them, the five changes dreamt through, the ten dreams and the wake-up;
    // the trampoline's hop on, its star jump, tuck and back flip from the low bounce, its barani, airwalk, guns,
    // face-down and flare from either bounce, its lying-on-side and its ten beginner's flails from either bounce;
    // the fight's fifteen further attacks (two side kicks, the stepping punch, the throat poke, two haymakers, the
    // bag poke, the dropkick, the chops, the cross palm thrust, the elbow thrust, the two-fisted club, two slaps and
    // a headbutt), sixteen misses (each of those carried past, and the headbutt's) and the headbutt miss's mirror,
    // and the fight's heavy stand; the deflect's eleven further specials (the back fist, the newbie's two, the
    // volley ball smash, the half back spring into a kick, the Kikouken palm thrust, the jumping splits, the spinning
    // fists, the bum, the headbutts and the hip); the deflect guard's three stands and four idle variants; the
    // rally's serve, header and thumbs-up; the face's four glances (the left one's mirror the right), its upper and
    // lower lids, its closed eyes, a wink and its mirror, its thirteen emotions (the suspicious look left's mirror
    // the right) and the dizzy face; the trampoline's pirouette, pike, whirlwind kick and Egyptian pose (high and
    // low), its climb and hop turned by 90 and 180 degrees, and the expert's bound and the beginner's crawl on,
    // straight and turned; the first run's entrance boxing; the exit's bow, its way up from the bow, its wave with
    // either hand and its wave with both; the yoga's way up onto one foot, its pose and the way down; the landing on
    // the feet, the medium jump on the spot and the balloon held up; the stroked head's four leaning poses and its
    // way back to the idle; the climb up onto a ledge; the tickled curl on the back; the meditation's high seat
    // and the trampoline's seat in the air from either bounce; the fight's right knee carried past, and its flying
    // knee and that carried past; the idle's twiddled knees in place of the crouch they shared; the skating's long
    // stride; the skating get-ups from the front and the back, and their clumsy ones; the jog's frightened
    // scramble, its four ways into hiding and the fight's jog with the guard up; the ten ways onto the ice; the
    // get-ups from the front and the back turning 45, 90, 135 and 180 degrees; the get-ups of a Tumbo thrown by the
    // head or the torso onto its front or back; the tickled writhing on the back and rolled to the left; less the
    // get-up from the front that nothing plays any more; the fight's long shuffles forward, back and to either
    // side and its extra shuffle back, each with its mirror; the heavy standing idle, the six trajectory slides,
    // the cartwheel entrance, the physics ready pose, the hands' grip flip and two of the get-up's steadyings on
    // the feet
    EXPECT_EQ(d.clips.size(), 717u);
    for (const auto& entry : std::filesystem::directory_iterator(root))
        EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos);
}

} // namespace
