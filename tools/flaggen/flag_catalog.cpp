/*
 * Holds a table that pairs each country code with a small function drawing that flag, and turns an
 * entry into a picture. A recipe calls the painter in layers, each covering what lies beneath, so
 * the order of calls within it matters. Lookups hand out references and pointers into the table
 * itself, while painting gives each recipe a new painter and returns the finished image by value.
 * Coordinates are in flag heights: at 120 by 80 pixels the fly edge is x = 1.5 and the middle is x
 * = 0.75, and recipes with fixed x positions depend on that shape.
 */
#include "tools/flaggen/flag_catalog.h"

#include <cmath>

namespace echo::flaggen {
namespace {

// The palette: a handful of flag colours, shared so that neighbours in a set match.
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{20, 20, 20};
constexpr Rgb kRed{206, 17, 38};
// Only the Netherlands uses this red, so changing it alters no other flag, unlike the shared kRed.
constexpr Rgb kDarkRed{166, 25, 46};
constexpr Rgb kMaroon{158, 48, 57};
constexpr Rgb kOrange{255, 130, 0};
constexpr Rgb kSaffron{255, 153, 51};
constexpr Rgb kYellow{252, 209, 22};
constexpr Rgb kGold{255, 206, 0};
constexpr Rgb kGreen{0, 146, 70};
constexpr Rgb kDarkGreen{0, 106, 68};
constexpr Rgb kBlue{0, 56, 168};
constexpr Rgb kNavy{0, 36, 125};
constexpr Rgb kRoyal{0, 85, 164};
constexpr Rgb kSky{116, 172, 223};
constexpr Rgb kLightBlue{0, 161, 222};
constexpr Rgb kSwedishBlue{0, 106, 167};

// Shapes a few flags share.
void NordicCross(FlagPainter& p, Rgb field, Rgb cross, float width) {
    p.Fill(field);
    // The upright stands hoistwards of the middle, at 0.55 of 1.5. Recipes that lay a second cross
    // on top must repeat this centre.
    p.Cross(0.55f, 0.5f, width, cross);
}

// depth is in flag heights, not a share of the width: 0.75 puts the tip at the middle of a 3:2
// flag.
void HoistTriangle(FlagPainter& p, float depth, Rgb colour) {
    p.Polygon({{0, 0}, {depth, 0.5f}, {0, 1}}, colour);
}

void Sun(FlagPainter& p, Pt c, float r, Rgb colour) {
    // A five-pointed star repeats every 72 degrees, so four copies turned by 18 degrees give
    // twenty evenly spaced rays. They reach 1.5 r.
    for (int k = 0; k < 4; ++k) p.Star(c, r * 1.5f, colour, 18.0f * static_cast<float>(k));
    // Drawn last to cover the stars' inner corners, which lie at 0.382 * 1.5 r = 0.57 r, leaving
    // only the ray tips outside the disc.
    p.Disc(c, r, colour);
}

// Entries are kept in code order, which AllFlags passes on to its callers. The lambdas must
// capture nothing, since paint is a plain function pointer. The vector is filled during start-up,
// so static initialisers in other source files must not rely on it.
const std::vector<FlagRecipe> kFlags = {
    {"ae", "United Arab Emirates",
     [](FlagPainter& p) {
         p.HStripes({kGreen, kWhite, kBlack});
         // A quarter of the width (0.375 of 1.5), painted over the hoist ends of the stripes.
         p.Rect(0, 0, 0.375f, 1, kRed);
     }},
    {"am", "Armenia",
     [](FlagPainter& p) {
         p.HStripes({kRed, kBlue, kOrange});
     }},
    {"ar", "Argentina",
     [](FlagPainter& p) {
         p.HStripes({kSky, kWhite, kSky});
         Sun(p, {0.75f, 0.5f}, 0.08f, kGold);
     }},
    {"at", "Austria",
     [](FlagPainter& p) {
         p.HStripes({kRed, kWhite, kRed});
     }},
    {"bd", "Bangladesh",
     [](FlagPainter& p) {
         p.Fill(kDarkGreen);
         // The disc sits at 45% of the width (0.675 / 1.5), a little towards the hoist.
         p.Disc({0.675f, 0.5f}, 0.3f, kRed);
     }},
    {"be", "Belgium",
     [](FlagPainter& p) {
         p.VStripes({kBlack, kYellow, kRed});
     }},
    {"bg", "Bulgaria",
     [](FlagPainter& p) {
         p.HStripes({kWhite, kGreen, kRed});
     }},
    {"bo", "Bolivia",
     [](FlagPainter& p) {
         p.HStripes({kRed, kYellow, kGreen});
     }},
    {"br", "Brazil",
     [](FlagPainter& p) {
         p.Fill(kGreen);
         p.Polygon({{0.75f, 0.08f}, {1.4f, 0.5f}, {0.75f, 0.92f}, {0.1f, 0.5f}}, kYellow);
         p.Disc({0.75f, 0.5f}, 0.25f, kNavy);
         // A straight band stands in for the curved one. Even its corners lie less than 0.25 from
         // the disc's centre, so no white spills onto the yellow.
         p.Band({0.52f, 0.45f}, {0.98f, 0.58f}, 0.05f, kWhite);
     }},
    {"ch", "Switzerland",
     [](FlagPainter& p) {
         p.Fill(kRed);
         // Two bars are used because Cross would run its arms out to the edges of the flag.
         p.Rect(0.65f, 0.2f, 0.85f, 0.8f, kWhite);
         p.Rect(0.45f, 0.4f, 1.05f, 0.6f, kWhite);
     }},
    {"ci", "Côte d'Ivoire",
     [](FlagPainter& p) {
         p.VStripes({kOrange, kWhite, kGreen});
     }},
    {"cl", "Chile",
     [](FlagPainter& p) {
         p.HStripes({kWhite, kRed});
         p.Rect(0, 0, 0.5f, 0.5f, kRoyal);
         p.Star({0.25f, 0.25f}, 0.13f, kWhite);
     }},
    {"cm", "Cameroon",
     [](FlagPainter& p) {
         p.VStripes({kGreen, kRed, kYellow});
         p.Star({0.75f, 0.5f}, 0.14f, kYellow);
     }},
    {"cn", "China",
     [](FlagPainter& p) {
         p.Fill(kRed);
         p.Star({0.25f, 0.25f}, 0.15f, kGold);
         // The four small stars curve around the large one, each with its own turn. The nearest
         // starts at x = 0.45, clear of the large star's reach of 0.4.
         p.Star({0.5f, 0.1f}, 0.05f, kGold, 20.0f);
         p.Star({0.6f, 0.2f}, 0.05f, kGold, 40.0f);
         p.Star({0.6f, 0.35f}, 0.05f, kGold, 0.0f);
         p.Star({0.5f, 0.45f}, 0.05f, kGold, 20.0f);
     }},
    {"co", "Colombia",
     [](FlagPainter& p) {
         // Weights 2, 1, 1 put the borders at 0.5 and 0.75, so yellow fills the upper half.
         p.HStripes({kYellow, kBlue, kRed}, {2, 1, 1});
     }},
    {"cu", "Cuba",
     [](FlagPainter& p) {
         p.HStripes({kBlue, kWhite, kBlue, kWhite, kBlue});
         HoistTriangle(p, 0.65f, kRed);
         // x = 0.22 is about a third of the triangle's depth, its centre of area.
         p.Star({0.22f, 0.5f}, 0.13f, kWhite);
     }},
    {"cz", "Czechia",
     [](FlagPainter& p) {
         p.HStripes({kWhite, kRed});
         HoistTriangle(p, 0.75f, kRoyal);
     }},
    {"de", "Germany",
     [](FlagPainter& p) {
         p.HStripes({kBlack, kRed, kGold});
     }},
    {"dk", "Denmark", [](FlagPainter& p) { NordicCross(p, kRed, kWhite, 0.14f); }},
    {"ee", "Estonia",
     [](FlagPainter& p) {
         p.HStripes({kRoyal, kBlack, kWhite});
     }},
    {"es", "Spain",
     [](FlagPainter& p) {
         p.HStripes({kRed, kYellow, kRed}, {1, 2, 1});
     }},
    {"fi", "Finland", [](FlagPainter& p) { NordicCross(p, kWhite, kNavy, 0.22f); }},
    {"fr", "France",
     [](FlagPainter& p) {
         p.VStripes({kBlue, kWhite, kRed});
     }},
    {"ga", "Gabon",
     [](FlagPainter& p) {
         p.HStripes({kGreen, kYellow, kBlue});
     }},
    {"gb", "United Kingdom",
     [](FlagPainter& p) {
         // Taken from the painter so that the diagonals meet the corners at any proportions.
         const float w = p.Aspect();
         p.Fill(kNavy);
         p.Band({0, 0}, {w, 1}, 0.2f, kWhite);
         p.Band({0, 1}, {w, 0}, 0.2f, kWhite);
         // Both white diagonals come before either red one; otherwise the second white band would
         // cut through the first red one.
         p.Band({0, 0}, {w, 1}, 0.07f, kRed);
         p.Band({0, 1}, {w, 0}, 0.07f, kRed);
         p.Cross(w / 2, 0.5f, 0.33f, kWhite);
         // Red 0.2 over white 0.33 leaves a white border of 0.065 on each side.
         p.Cross(w / 2, 0.5f, 0.2f, kRed);
     }},
    {"gh", "Ghana",
     [](FlagPainter& p) {
         p.HStripes({kRed, kGold, kGreen});
         // With radius 0.16 the star just fits the middle stripe, whose half height is 0.167.
         p.Star({0.75f, 0.5f}, 0.16f, kBlack);
     }},
    {"gn", "Guinea",
     [](FlagPainter& p) {
         p.VStripes({kRed, kYellow, kGreen});
     }},
    {"gr", "Greece",
     [](FlagPainter& p) {
         p.HStripes({kRoyal, kWhite, kRoyal, kWhite, kRoyal, kWhite, kRoyal, kWhite, kRoyal});
         // Nine stripes are 0.111 high each. The canton spans five of them, and the cross arms
         // fill the third ninth in each direction.
         p.Rect(0, 0, 0.555f, 0.555f, kRoyal);
         p.Rect(0, 0.222f, 0.555f, 0.333f, kWhite);
         p.Rect(0.222f, 0, 0.333f, 0.555f, kWhite);
     }},
    {"hu", "Hungary",
     [](FlagPainter& p) {
         p.HStripes({kRed, kWhite, kGreen});
     }},
    {"id", "Indonesia",
     [](FlagPainter& p) {
         p.HStripes({kRed, kWhite});
     }},
    {"ie", "Ireland",
     [](FlagPainter& p) {
         p.VStripes({kGreen, kWhite, kOrange});
     }},
    {"in", "India",
     [](FlagPainter& p) {
         p.HStripes({kSaffron, kWhite, kGreen});
         p.Ring({0.75f, 0.5f}, 0.11f, 0.14f, kNavy);
         p.Disc({0.75f, 0.5f}, 0.035f, kNavy);
         // Each band runs through the centre and makes two spokes, so six steps of 30 degrees give
         // twelve. Their ends at 0.12 tuck under the ring's inner edge at 0.11 without reaching
         // its outer one.
         for (int k = 0; k < 6; ++k) {
             const float a = static_cast<float>(k) * 3.14159265f / 6.0f;
             p.Band({0.75f - 0.12f * std::cos(a), 0.5f - 0.12f * std::sin(a)},
                    {0.75f + 0.12f * std::cos(a), 0.5f + 0.12f * std::sin(a)}, 0.015f, kNavy);
         }
     }},
    {"is", "Iceland",
     [](FlagPainter& p) {
         NordicCross(p, kRoyal, kWhite, 0.24f);
         // Same centre as the white cross and half its width, which leaves 0.06 of white on each
         // side.
         p.Cross(0.55f, 0.5f, 0.12f, kRed);
     }},
    {"it", "Italy",
     [](FlagPainter& p) {
         p.VStripes({kGreen, kWhite, kRed});
     }},
    {"jp", "Japan",
     [](FlagPainter& p) {
         p.Fill(kWhite);
         p.Disc({0.75f, 0.5f}, 0.3f, kRed);
     }},
    {"la", "Laos",
     [](FlagPainter& p) {
         p.HStripes({kRed, kNavy, kRed}, {1, 2, 1});
         p.Disc({0.75f, 0.5f}, 0.2f, kWhite);
     }},
    {"lt", "Lithuania",
     [](FlagPainter& p) {
         p.HStripes({kGold, kDarkGreen, kRed});
     }},
    {"lu", "Luxembourg",
     [](FlagPainter& p) {
         p.HStripes({kRed, kWhite, kLightBlue});
     }},
    {"lv", "Latvia",
     [](FlagPainter& p) {
         p.HStripes({kMaroon, kWhite, kMaroon}, {2, 1, 2});
     }},
    {"ml", "Mali",
     [](FlagPainter& p) {
         p.VStripes({kGreen, kGold, kRed});
     }},
    {"mu", "Mauritius",
     [](FlagPainter& p) {
         p.HStripes({kRed, kNavy, kGold, kGreen});
     }},
    {"ng", "Nigeria",
     [](FlagPainter& p) {
         p.VStripes({kDarkGreen, kWhite, kDarkGreen});
     }},
    {"nl", "Netherlands",
     [](FlagPainter& p) {
         p.HStripes({kDarkRed, kWhite, kNavy});
     }},
    {"no", "Norway",
     [](FlagPainter& p) {
         NordicCross(p, kRed, kWhite, 0.26f);
         p.Cross(0.55f, 0.5f, 0.13f, kNavy);
     }},
    {"pe", "Peru",
     [](FlagPainter& p) {
         p.VStripes({kRed, kWhite, kRed});
     }},
    {"ph", "Philippines",
     [](FlagPainter& p) {
         p.HStripes({kBlue, kRed});
         // A depth of 0.87 is close to the height of an equilateral triangle with side 1. The sun
         // stands at a third of it, 0.29.
         HoistTriangle(p, 0.87f, kWhite);
         Sun(p, {0.29f, 0.5f}, 0.08f, kGold);
     }},
    {"pk", "Pakistan",
     [](FlagPainter& p) {
         p.Fill(kDarkGreen);
         p.Rect(0, 0, 0.375f, 1, kWhite);
         // The cut is shifted up and towards the fly, so the crescent opens that way. The star
         // lies wholly within the cut disc and does not touch the crescent.
         p.Crescent({0.93f, 0.52f}, 0.27f, {1.0f, 0.44f}, 0.23f, kWhite);
         p.Star({1.06f, 0.36f}, 0.09f, kWhite, 40.0f);
     }},
    {"pl", "Poland",
     [](FlagPainter& p) {
         p.HStripes({kWhite, kRed});
     }},
    {"pt", "Portugal",
     [](FlagPainter& p) {
         p.VStripes({kDarkGreen, kRed}, {2, 3});
         // Weights 2 and 3 put the colour border at 1.5 * 2 / 5 = 0.6, which is the centre of
         // these discs.
         p.Disc({0.6f, 0.5f}, 0.2f, kGold);
         p.Disc({0.6f, 0.5f}, 0.12f, kRed);
         p.Rect(0.55f, 0.42f, 0.65f, 0.6f, kWhite);
     }},
    {"ro", "Romania",
     [](FlagPainter& p) {
         p.VStripes({kBlue, kYellow, kRed});
     }},
    {"ru", "Russia",
     [](FlagPainter& p) {
         p.HStripes({kWhite, kRoyal, kRed});
     }},
    {"se", "Sweden", [](FlagPainter& p) { NordicCross(p, kSwedishBlue, kGold, 0.2f); }},
    {"sl", "Sierra Leone",
     [](FlagPainter& p) {
         p.HStripes({kGreen, kWhite, kLightBlue});
     }},
    {"sn", "Senegal",
     [](FlagPainter& p) {
         p.VStripes({kGreen, kGold, kRed});
         p.Star({0.75f, 0.5f}, 0.14f, kGreen);
     }},
    {"so", "Somalia",
     [](FlagPainter& p) {
         p.Fill(kLightBlue);
         p.Star({0.75f, 0.5f}, 0.25f, kWhite);
     }},
    {"th", "Thailand",
     [](FlagPainter& p) {
         p.HStripes({kRed, kWhite, kNavy, kWhite, kRed}, {1, 1, 2, 1, 1});
     }},
    {"tr", "Türkiye",
     [](FlagPainter& p) {
         p.Fill(kRed);
         p.Crescent({0.55f, 0.5f}, 0.25f, {0.615f, 0.5f}, 0.2f, kWhite);
         // Turning by -18 degrees aims one point straight at the hoist. It ends at x = 0.78,
         // inside the crescent's opening.
         p.Star({0.9f, 0.5f}, 0.12f, kWhite, -18.0f);
     }},
    {"ua", "Ukraine",
     [](FlagPainter& p) {
         p.HStripes({kRoyal, kGold});
     }},
    {"us", "United States",
     [](FlagPainter& p) {
         p.HStripes({kRed, kWhite, kRed, kWhite, kRed, kWhite, kRed, kWhite, kRed, kWhite, kRed, kWhite, kRed});
         // Seven of the thirteen stripes high, so the canton's lower edge falls exactly on a
         // stripe border.
         p.Rect(0, 0, 0.6f, 7.0f / 13.0f, kNavy);
         for (int row = 0; row < 4; ++row)
             for (int col = 0; col < 5; ++col)
                 p.Star({0.07f + 0.115f * static_cast<float>(col) + static_cast<float>(row % 2) * 0.0575f,
                         0.08f + 0.12f * static_cast<float>(row)},
                        0.035f, kWhite);
     }},
    {"vn", "Vietnam",
     [](FlagPainter& p) {
         p.Fill(kRed);
         // Centred slightly low because the lower points reach only about 0.81 r down, while the
         // top one reaches a full r up.
         p.Star({0.75f, 0.52f}, 0.3f, kYellow);
     }},
    {"ye", "Yemen",
     [](FlagPainter& p) {
         p.HStripes({kRed, kWhite, kBlack});
     }},
};

}  // namespace

// Returns the table itself, not a copy, so callers may keep pointers to its entries.
const std::vector<FlagRecipe>& AllFlags() {
    return kFlags;
}

// A linear search for the exact code, case included: "tr" is found, "TR" gives nullptr. A found
// pointer stays valid, as the table does not change.
const FlagRecipe* FindFlag(std::string_view code) {
    for (const FlagRecipe& f : kFlags)
        if (f.code == code) return &f;
    return nullptr;
}

// Image() refers to a member of the local painter, so the return by value copies the picture out
// before the painter goes.
RgbaImage PaintFlag(const FlagRecipe& recipe) {
    FlagPainter painter(kFlagWidth, kFlagHeight);
    recipe.paint(painter);
    return painter.Image();
}

}  // namespace echo::flaggen
