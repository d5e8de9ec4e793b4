/*
 * Makes device files from the example tree: XML examples are read as text, edited by changeNext
 * and written below mRoot, while the ANDSF database is built by running an example SQL script.
 * Profiles and the policy go through exampleText, changed and write, and the database shares only
 * prepare with them. Editing is plain text search, not XML parsing, so it depends on how the
 * examples spell their tags. The root directory is the only state, so the writers can be called in
 * any order.
 */
#include "support/DeviceFiles.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/SqliteStatement.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kOperatorExample = "voice";
constexpr const char* kInternetProfile = "profile-internet";
constexpr const char* kMultilinkProfile = "profileTolv";
constexpr size_t kNowhere = std::string::npos;

std::string exampleText(const fs::path& fileName) {
    // The first file of this name wins and the iteration order is unspecified, so example names
    // must be unique across the tree.
    for (const auto& entry : fs::recursive_directory_iterator(HUX_EXAMPLES_DIR "/device")) {
        if (entry.path().filename() != fileName) continue;
        std::ostringstream text;
        text << std::ifstream(entry.path()).rdbuf();
        return text.str();
    }
    throw std::runtime_error("there is no example " + fileName.string());
}

// Changes the first element `name` from `position` on. Returns where its new content ends.
size_t changeNext(std::string& xml, size_t position, const std::string& name,
                  const std::string& content) {
    // Both spellings end the name, so a longer name that begins the same does not match. As npos
    // is the largest size_t, min gives the earlier hit, or npos if there is none.
    const size_t tag =
        std::min(xml.find('<' + name + '>', position), xml.find('<' + name + ' ', position));
    if (tag == kNowhere) return kNowhere;
    const size_t start = xml.find('>', tag) + 1;
    xml.replace(start, xml.find("</" + name + '>', start) - start, content);
    // Continuing behind the new text keeps a repeated call from matching inside what was just
    // inserted.
    return start + content.size();
}

bool applyChange(std::string& xml, const XmlChange& change) {
    const auto& [element, content] = change;
    if (const size_t slash = element.find('/'); slash != kNowhere) {
        // "LTE/Threshold" looks for "LTE" in its quotes, then changes the first Threshold behind
        // it. If the value is absent, the search starts at npos and fails too.
        const size_t attribute = xml.find('"' + element.substr(0, slash) + '"');
        return changeNext(xml, attribute, element.substr(slash + 1), content) != kNowhere;
    }
    size_t position = changeNext(xml, 0, element, content);
    // Noted before the loop, which always ends with position at npos.
    const bool found = position != kNowhere;
    while (position != kNowhere) position = changeNext(xml, position, element, content);
    return found;
}

std::string changed(std::string xml, const XmlChanges& changes) {
    for (const XmlChange& change : changes) {
        if (!applyChange(xml, change)) throw std::runtime_error("no element " + change.element);
    }
    return xml;
}

}  // namespace

void DeviceFiles::installExamples() const {
    for (const char* name : {kOperatorExample, kInternetProfile, kMultilinkProfile}) {
        writeProfile(name);
    }
    writePolicy();
    writeAndsf();
}

void DeviceFiles::writeProfile(const std::string& profile, const XmlChanges& changes) const {
    write(profilePath(profile), profileText(profile, changes));
}

void DeviceFiles::writePolicy(const XmlChanges& changes) const {
    write(kPolicyPath, changed(exampleText("BrelConfig.xml"), changes));
}

void DeviceFiles::writeAndsf(const std::string& statements) const {
    const fs::path path = prepare(kAndsfPath);
    // The script must start on an empty database, or it would meet the tables of an earlier call.
    fs::remove(path);
    sqlite3* opened = nullptr;
    sqlite3_open(path.c_str(), &opened);
    const SqliteDatabase db(opened);
    const std::string script = "PRAGMA synchronous=OFF;" + exampleText("andsf.sql") + statements;
    if (sqlite3_exec(db.get(), script.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(db.get()));
    }
}

std::string DeviceFiles::profileText(const std::string& profile, const XmlChanges& changes) {
    const bool hasExample = profile == kInternetProfile || profile == kMultilinkProfile;
    // "video", for instance, has no example of its own and takes the file name ROW_voice.xml.
    const fs::path example = profilePath(hasExample ? profile : kOperatorExample);
    return changed(exampleText(example.filename()), changes);
}

std::string DeviceFiles::profilePath(const std::string& profile) {
    if (profile == kInternetProfile) return "/data/vendor/connectivity/" + profile + ".xml";
    if (profile == kMultilinkProfile) return "/vendor/etc/orv/" + profile + ".xml";
    const std::string region = kOperator;
    return "/vendor/etc/orv/huxclient/" + region + '/' + region + '_' + profile + ".xml";
}

void DeviceFiles::write(const std::string& devicePath, const std::string& content) const {
    std::ofstream file(prepare(devicePath), std::ios::binary);
    // The flush brings out write errors while they can still be tested, since the destructor would
    // swallow them.
    if (!(file << content << std::flush)) throw std::runtime_error("cannot write " + devicePath);
}

fs::path DeviceFiles::prepare(const std::string& devicePath) const {
    // Joined as strings because devicePath is absolute, and the path operator / would drop the
    // root.
    fs::path path = mRoot.string() + devicePath;
    fs::create_directories(path.parent_path());
    return path;
}
