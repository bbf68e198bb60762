/*
 * Builds nicknames from a seeded pseudo-random stream and formats a finished set as JSON.
 * MakeNicknames seeds one Draw from the file index and lends it to OneNickname, so each pick
 * advances the same stream and a name depends on the draws before it. Names that are too long or
 * already taken are dropped and drawn again until the file is full. Changing a word list or the
 * calls that draw therefore changes the names that files get.
 */
#include "tools/nickgen/nick_maker.h"

#include <cctype>
#include <set>
#include <string_view>

namespace echo::nickgen {
namespace {

// Our own word lists: short, friendly words that read well in a tag.
constexpr std::string_view kAdjectives[] = {
    "Silent", "Rapid",  "Lucky", "Brave",  "Sneaky", "Turbo",  "Mighty",  "Frosty", "Sunny",  "Stormy",
    "Wild",   "Clever", "Dizzy", "Fuzzy",  "Golden", "Silver", "Crimson", "Neon",   "Cosmic", "Pixel",
    "Swift",  "Jolly",  "Lazy",  "Grumpy", "Happy",  "Rusty",  "Shiny",   "Sleepy", "Spicy",  "Salty",
    "Quiet",  "Loud",   "Tiny",  "Giant",  "Hyper",  "Mega",   "Super",   "Ultra",  "Retro",  "Funky",
    "Epic",   "Icy",    "Fiery", "Misty",  "Zesty",  "Bouncy", "Nimble",  "Daring", "Rogue",  "Velvet"};
constexpr std::string_view kNouns[] = {
    "Fox",    "Wolf",   "Falcon",  "Tiger",  "Panda",  "Otter",   "Badger",  "Raven",   "Cobra",  "Shark",
    "Comet",  "Rocket", "Nova",    "Pixel",  "Ninja",  "Knight",  "Wizard",  "Pirate",  "Ranger", "Viking",
    "Gecko",  "Lynx",   "Moose",   "Yeti",   "Dragon", "Phoenix", "Golem",   "Goblin",  "Koala",  "Lemur",
    "Waffle", "Noodle", "Pickle",  "Muffin", "Taco",   "Nugget",  "Pretzel", "Biscuit", "Mango",  "Cookie",
    "Blade",  "Storm",  "Thunder", "Shadow", "Ember",  "Frost",   "Echo",    "Spark",   "Bolt",   "Drift",
    "Owl",    "Hawk",   "Bear",    "Bunny",  "Turtle", "Squid",   "Hornet",  "Beetle",  "Puma",   "Jaguar"};
constexpr std::string_view kTitles[] = {"Captain", "Sir", "Lord", "Agent", "Doctor",
                                        "Lil",     "Mr",  "Miss", "King",  "Queen"};
constexpr std::string_view kParkour[] = {"Runner", "Jumper",  "Hopper", "Dash",   "Flip",
                                         "Vault",  "Climber", "Sprint", "Leaper", "Glider"};
constexpr std::string_view kPlaces[] = {"Roof", "Wall", "Sky",  "Cloud", "Street",
                                        "Lava", "Wave", "Moon", "Star",  "City"};

// A small portable generator (the standard distributions differ between libraries).
class Draw {
public:
    // The unsigned arithmetic may wrap. The added constant keeps seed 0 from giving a zero state,
    // which the shifts and xors in Next would leave at zero for ever.
    explicit Draw(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
    std::uint32_t Next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return static_cast<std::uint32_t>((state_ * 0x2545F4914F6CDD1Dull) >> 32);
    }
    // n must not be zero. The remainder favours low values by a hair: for n = 10, the results 0 to
    // 5 each come from one more of the 2^32 inputs than 6 to 9.
    std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
    template <std::size_t N>
    std::string_view Pick(const std::string_view (&words)[N]) {
        return words[Below(N)];
    }
    // digitsMax must be 1 to 3, as it bounds the index into limits. One draw picks the limit and
    // another the value below it, so short numbers are common: with 2, about 55 in 100 have a
    // single digit.
    std::string Number(int digitsMax) {
        const std::uint32_t limits[] = {10, 100, 1000};
        return std::to_string(Next() % limits[Below(static_cast<std::size_t>(digitsMax))]);
    }

private:
    std::uint64_t state_;
};

std::string Lower(std::string_view word) {
    std::string out(word);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string Cat(std::string_view a, std::string_view b, std::string_view c = {}) {
    std::string out(a);
    out += b;
    out += c;
    return out;
}

// One nickname in one of the shapes players give themselves.
std::string OneNickname(Draw& d) {
    switch (d.Below(10)) {
        case 0:
            return Cat(d.Pick(kAdjectives), d.Pick(kNouns));
        case 1:
            return Cat(d.Pick(kNouns), d.Number(3));
        case 2:
            return Cat(d.Pick(kAdjectives), d.Pick(kNouns), d.Number(2));
        case 3:
            return Cat("xX", d.Pick(kNouns), "Xx");
        case 4:
            return Cat(Lower(d.Pick(kAdjectives)), "_", Lower(d.Pick(kNouns)));
        case 5:
            return Cat(d.Pick(kTitles), d.Pick(kNouns));
        case 6:
            // About half of these names get a number. Its temporary string lives until the whole
            // return expression is done, and by then Cat has copied it.
            return Cat(d.Pick(kPlaces), d.Pick(kParkour), d.Below(2) ? d.Number(2) : "");
        case 7:
            return Cat(d.Pick(kNouns), d.Pick(kParkour));
        case 8:
            return Cat(Lower(d.Pick(kNouns)), Lower(d.Pick(kNouns)));
        // The only shape that can pass kMaxLength: TheCrimsonThunder has 3 + 7 + 7 = 17 characters
        // and is drawn again, while CrimsonThunder99 from case 2 just fits with 16.
        default:
            return Cat("The", d.Pick(kAdjectives), d.Pick(kNouns));
    }
}

}  // namespace

std::vector<std::string> MakeNicknames(int index) {
    Draw draw(static_cast<std::uint64_t>(index) + 1);
    std::vector<std::string> names;
    std::set<std::string> seen;
    while (names.size() < static_cast<std::size_t>(kNamesPerFile)) {
        std::string nick = OneNickname(draw);
        // Length is tested first, so a rejected name never enters seen, and the insert copies nick
        // before the move below gives it away. Case counts: PixelFox and pixelfox are two names.
        if (nick.size() < 3 || nick.size() > kMaxLength || !seen.insert(nick).second) continue;
        names.push_back(std::move(nick));
    }
    return names;
}

std::string NicknameFileText(const std::vector<std::string>& names) {
    // The words hold letters, digits and '_' only: nothing to escape.
    std::string text = "{\"names\":[";
    for (std::size_t k = 0; k < names.size(); ++k) {
        // The comma goes before each entry but the first, so an empty list still gives a valid
        // empty array.
        if (k) text += ',';
        text += "{\"n\":\"" + names[k] + "\"}";
    }
    return text + "]}";
}

}  // namespace echo::nickgen
