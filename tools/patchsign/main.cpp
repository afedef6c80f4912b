// patchsign: signs what a vendor releases, so that an office installs only that.
//
//   patchsign keygen PRIVATE PUBLIC
//       makes an Ed25519 key pair: PRIVATE (PEM, readable by its owner only) and PUBLIC (one
//       line of base64, shipped with the program as upgrade.pub); never overwrites a key
//   patchsign sign --key PRIVATE --folder DIR [--manifest FILE] --serial N
//       writes DIR/UPGRADE.SIG: every file of the release with its size, SHA-256 and version,
//       under the serial N (higher than any serial signed before). The files are those the
//       server's manifest names (one "name version" a line), or without one every file of DIR
//       with the version its version resource carries.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/process/file_version.h"
#include "tools/upgradehost/catalog.h"
#include "upgrade/signature/signed_manifest.h"

namespace {

namespace fs = std::filesystem;
using namespace upgrade::signature;

int Fail(const std::string& why) {
    std::fprintf(stderr, "patchsign: %s\n", why.c_str());
    return 1;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: patchsign keygen PRIVATE PUBLIC\n"
                 "       patchsign sign --key PRIVATE --folder DIR [--manifest FILE] --serial N\n");
    return 2;
}

// Creates the file, failing when it exists; mode 0600 or 0644.
bool WriteNew(const fs::path& path, const std::string& text, mode_t mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return false;
    const bool ok =
        ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

int Keygen(const std::vector<std::string>& args) {
    if (args.size() != 2) return Usage();
    std::string error;
    const std::optional<TKeyPair> keys = GenerateKeyPair(&error);
    if (!keys) return Fail(error);
    if (!WriteNew(args[0], keys->privatePem, 0600))
        return Fail("cannot create " + args[0] + " (an existing key is never overwritten)");
    if (!WriteNew(args[1], keys->publicBase64 + "\n", 0644)) {
        fs::remove(args[0]);
        return Fail("cannot create " + args[1] + " (an existing key is never overwritten)");
    }
    std::printf("%s\n", keys->publicBase64.c_str());
    return 0;
}

std::optional<std::string> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The release's files and their versions.
bool ListFiles(const fs::path& folder, const std::string& manifest,
               std::map<std::string, std::string>* versions, std::string* error) {
    if (!manifest.empty()) {
        std::vector<upgradehost::Offer> offers;
        if (!upgradehost::ReadManifest(manifest, folder, &offers, error)) return false;
        for (const upgradehost::Offer& o : offers)
            (*versions)[o.name] = o.version;
        return true;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name == kManifestFileName) continue;
        const std::optional<std::string> version = platform::process::ReadFileVersion(entry);
        if (!version) {
            *error = name + " has no version resource: name its version in a manifest";
            return false;
        }
        (*versions)[name] = *version;
    }
    return true;
}

int Sign(const std::vector<std::string>& args) {
    std::map<std::string, std::string> options;
    for (std::size_t i = 0; i + 1 < args.size(); i += 2)
        options[args[i]] = args[i + 1];
    if (args.size() % 2 != 0 || !options.count("--key") || !options.count("--folder") ||
        !options.count("--serial") || options.size() != args.size() / 2)
        return Usage();
    TManifest manifest{"Wardbank", 0, {}};
    try {
        manifest.serial = std::stoull(options["--serial"]);
    } catch (...) {
        return Usage();
    }
    const fs::path folder = options["--folder"];
    std::map<std::string, std::string> versions;
    std::string error;
    if (!ListFiles(folder, options["--manifest"], &versions, &error)) return Fail(error);
    for (const auto& [name, version] : versions) {
        const std::optional<std::string> digest = FileSha256(folder / name);
        if (!digest) return Fail("cannot read " + name);
        manifest.files.push_back({name, fs::file_size(folder / name), *digest, version});
    }
    const std::optional<std::string> key = ReadAll(options["--key"]);
    if (!key) return Fail("cannot read the key " + options["--key"]);
    const std::optional<std::string> signedFile = SignManifest(manifest, *key, &error);
    if (!signedFile) return Fail(error);
    // Written beside, then renamed: a server never sends half a manifest.
    const fs::path target = folder / kManifestFileName;
    const fs::path partial = folder / (std::string(kManifestFileName) + ".partial");
    fs::remove(partial);
    if (!WriteNew(partial, *signedFile, 0644) || ::rename(partial.c_str(), target.c_str()) != 0)
        return Fail("cannot write " + target.string());
    std::printf("%s: %zu files, serial %llu\n", target.c_str(), manifest.files.size(),
                static_cast<unsigned long long>(manifest.serial));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "keygen") return Keygen(args);
    if (command == "sign") return Sign(args);
    return Usage();
}
