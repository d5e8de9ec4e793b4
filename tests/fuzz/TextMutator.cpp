// Nearly every change of random bytes leaves an XML file that is not well formed, and then none of
// our code sees it. Most of these mutations change a value or a whole line instead.

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

// libFuzzer's own mutator: it changes the data in place, to at most maxSize bytes, and returns the
// new size.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

constexpr std::string_view kEdgeValues[] = {
    "",
    "0",
    "1",
    "2",
    "-1",
    "255",
    "256",
    "65535",
    "65536",
    "2147483647",
    "2147483648",
    "4294967295",
    "-2147483648",
    "9223372036854775808",
    "0.5",
    "1e-45",
    "1e39",
    "nan",
    "-inf",
    "true",
    "\"",
    "%s%n",
};
// Around the sizes of the fields that texts are copied to.
constexpr size_t kEdgeLengths[] = {23, 24, 31, 32, 63, 64, 254, 255, 256, 257, 1024};
constexpr size_t kRoomToGrow = 8;

// Makes one mutation of one text. The choices made here all come from the seed.
class TextMutator {
public:
    TextMutator(std::string text, unsigned seed) : mText(std::move(text)), mRandom(seed) {}

    std::string mutated() {
        const Piece line = pickLine();
        const Piece value = pickValue(line);
        // Of eight equally likely numbers, two change bytes of the value and two (6 and 7, by
        // default) put an edge value in its place. The other four have an action each.
        switch (below(8)) {
            case 0:
                return withBytesMutated(mText);
            case 1:
                return with(line, "");
            case 2:
                // A length of 0 replaces nothing, so this inserts a copy of some line before the
                // picked one.
                return with({line.start, 0}, textOf(pickLine()));
            case 3:
                return with(value, padded(textOf(value)));
            case 4:
            case 5:
                return with(value, withBytesMutated(textOf(value)));
            default:
                return with(value, kEdgeValues[below(std::size(kEdgeValues))]);
        }
    }

private:
    // Offsets count from the start of mText, even for a value within a line.
    struct Piece {
        size_t start;
        size_t length;
    };

    // The limit must not be 0.
    size_t below(size_t limit) { return mRandom() % limit; }
    std::string textOf(Piece piece) const { return mText.substr(piece.start, piece.length); }

    std::string with(Piece piece, std::string_view replacement) const {
        return std::string(mText).replace(piece.start, piece.length, replacement);
    }

    Piece pickLine() {
        // With no line break before the position, rfind() gives npos, and adding 1 wraps to 0, the
        // first line. In "a\nbc\n", position 2 gives start 2 and length 3, which is "bc\n" with
        // its line break.
        const size_t start = mText.rfind('\n', below(mText.size() + 1)) + 1;
        const size_t end = mText.find('\n', start);
        return {start, end == std::string::npos ? mText.size() - start : end + 1 - start};
    }

    // An element's content, an attribute's value or what follows a key; else the whole line.
    Piece pickValue(Piece line) {
        const std::string text = textOf(line);
        std::vector<Piece> values;
        for (size_t start = 1; start < text.size(); ++start) {
            const std::string_view before = std::string_view(text).substr(0, start);
            if (!before.ends_with('>') && !before.ends_with("=\"") && !before.ends_with(':'))
                continue;
            // In "<A>5</A>", start 3 follows '>' and end 4 is the next '<', so the value is "5".
            // Empty values are left out.
            const size_t end = std::min(text.find_first_of("<\"\n", start), text.size());
            if (end > start) values.push_back({line.start + start, end - start});
        }
        return values.empty() ? line : values[below(values.size())];
    }

    std::string padded(std::string text) {
        // Cuts as well as pads: for length 24, "7" gets 23 zeros, and a longer text loses its end.
        text.resize(kEdgeLengths[below(std::size(kEdgeLengths))], '0');
        return text;
    }

    static std::string withBytesMutated(std::string text) {
        const size_t size = text.size();
        // Room has to exist before the call, since the mutator works in place; the second resize
        // drops what it left unused.
        text.resize(size + kRoomToGrow);
        text.resize(LLVMFuzzerMutate(reinterpret_cast<uint8_t*>(text.data()), size, text.size()));
        return text;
    }

    const std::string mText;
    std::mt19937 mRandom;
};

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned seed) {
    auto* text = reinterpret_cast<char*>(data);
    // copy() cuts a result that is longer than maxSize and returns the number of bytes written.
    return TextMutator({text, size}, seed).mutated().copy(text, maxSize);
}
