/*
 * Tests for writing and verifying evidence bundles against a fixture with one device's settings
 * image, one settings snapshot, archive and intervention tables (plus a table of another serial),
 * a clock log and three key pairs on disk. Each test writes bundles through WriteEvidenceBundle
 * and reads them back with ReadZipParts or VerifyEvidenceBundle. The tests cover what goes into
 * the zip, how edits are found by the manifest or only by the signature, entry names that would
 * leave the unzip folder, Russian user texts, and refused requests that must leave existing files
 * untouched.
 */
#include "main/evidence/EvidenceBundle.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <fstream>

#include "common/AtomicFile.h"
#include "main/archive/DeviceFiles.h"
#include "main/evidence/ClockLog.h"
#include "main/evidence/EvidenceCrypto.h"
#include "main/evidence/SettingsSnapshots.h"
#include "main/reports/ZipPackage.h"
#include "testing/TempDir.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// A key pair of `type` ("ED25519", or "EC" for a key of another kind) as
// PEM files in `dir`.
void MakeKey(const fs::path& dir, const char* type, const std::string& name) {
  // An EC key needs a named curve, so "EC" takes the P-256 branch, while Ed25519 is generated from
  // its type name alone.
  EVP_PKEY* key = std::string(type) == "EC" ? EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256")
                                            : EVP_PKEY_Q_keygen(nullptr, nullptr, type);
  ASSERT_NE(key, nullptr);
  // Writes name.pem and name.pub.pem; Request signs with key.pem and the tests read the matching
  // .pub.pem as the expected public key.
  FILE* priv = std::fopen((dir / (name + ".pem")).c_str(), "wb");
  FILE* pub = std::fopen((dir / (name + ".pub.pem")).c_str(), "wb");
  ASSERT_TRUE(priv && pub);
  // Written with no cipher, so the private key is readable without a pass phrase.
  PEM_write_PrivateKey(priv, key, nullptr, nullptr, 0, nullptr, nullptr);
  PEM_write_PUBKEY(pub, key);
  std::fclose(priv);
  std::fclose(pub);
  EVP_PKEY_free(key);
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test gets a fresh temporary directory, with Dev holding the settings image and
// Data/V2_12345 holding the tables and clock log.
struct BundleFixture : ::testing::Test {
  void SetUp() override {
    devDir = dir.path / "Dev";
    dataDir = dir.path / "Data";
    tables = dataDir / "V2_12345";
    fs::create_directories(devDir);
    fs::create_directories(tables);
    SettingsImage image{};
    // Every byte of the image is 0xFF; the same image is both the current settings and the one
    // kept snapshot.
    image.fill(0xFF);
    ASSERT_TRUE(SaveDeviceUsd(devDir, "12345", image).ok());
    // The snapshot is dated two units before now, inside the from..to window Request sets, so
    // exactly one settings/V2_12345_ entry is expected in the bundle.
    ASSERT_TRUE(KeepSnapshotIfChanged(devDir, "12345", image, now - 2).ok);
    std::ofstream(tables / "V123451d.dbf", std::ios::binary) << "daily rows";
    std::ofstream(tables / "V123450A.dbf", std::ios::binary) << "interventions";
    // A table of serial 54321 in the same folder; the first test checks that it stays out of the
    // bundle.
    std::ofstream(tables / "V543211d.dbf", std::ios::binary) << "another device";
    // This log is expected in the bundle as clock/V123450C.dbf.
    ASSERT_TRUE(AppendClockLog(tables, "12345", {now, now - 0.01}, 120).ok);
    MakeKey(dir.path, "ED25519", "key");
    MakeKey(dir.path, "ED25519", "other");
    // The EC key is of another algorithm and drives the KeyFailed and BadSignature cases.
    MakeKey(dir.path, "EC", "ec");
  }
  // The window runs from 30 units before now up to now; only `sign` sets a key, so unsigned
  // bundles leave signKey empty.
  BundleRequest Request(const std::string& name, bool sign) {
    BundleRequest r;
    r.devDir = devDir;
    r.dataDir = dataDir;
    r.serial = "12345";
    r.from = now - 30;
    r.to = now;
    r.output = (dir.path / name).string();
    if (sign) r.signKey = (dir.path / "key.pem").string();
    r.now = now;
    return r;
  }
  // The bundle with one part's bytes replaced, as someone editing it would.
  std::string Edited(const std::string& path, const std::string& part, const std::string& bytes) {
    // Reads the zip, swaps the bytes of the entry named `part` and writes the result to path +
    // ".edited.zip"; an unknown name copies the bundle unchanged, and chained edits give names
    // such as s.zip.edited.zip.edited.zip.
    ZipParts parts;
    std::string why;
    EXPECT_TRUE(ReadZipParts(path, parts, &why)) << why;
    for (auto& [name, data] : parts) {
      if (name == part) data = bytes;
    }
    const std::string out = path + ".edited.zip";
    EXPECT_TRUE(WriteFileWhole(out, ZipBytes(parts, &why), Existing::Replace));
    return out;
  }

  TempDir dir{"vorn_bundle_"};
  fs::path devDir, dataDir, tables;
  // A fixed clock keeps snapshot dates and the request window the same on every run.
  TDateTime now = EncodeDate(2026, 3, 15) + EncodeTime(12, 0, 0);
};

TEST_F(BundleFixture, HoldsTheDevicesFilesUnderAManifestThatVerifies) {
  const BundleStatus w = WriteEvidenceBundle(Request("b.zip", false));
  ASSERT_TRUE(w.ok()) << w.text;
  ZipParts parts;
  ASSERT_TRUE(ReadZipParts((dir.path / "b.zip").string(), parts, nullptr));
  std::map<std::string, std::string> byName(parts.begin(), parts.end());
  for (const char* name : {"settings/V2_12345.usd", "settings/DEVPROG.REP", "archive/V123451d.dbf",
                           "interventions/V123450A.dbf", "clock/V123450C.dbf", "MANIFEST.txt"}) {
    EXPECT_TRUE(byName.count(name)) << name;
  }
  // The archive entry must hold the table's bytes exactly as on disk.
  EXPECT_EQ(byName["archive/V123451d.dbf"], Slurp(tables / "V123451d.dbf"));
  EXPECT_FALSE(byName.count("archive/V543211d.dbf"));
  EXPECT_EQ(
      std::count_if(parts.begin(), parts.end(),
                    [](const auto& p) { return p.first.rfind("settings/V2_12345_", 0) == 0; }),
      1);
  const BundleStatus v = VerifyEvidenceBundle((dir.path / "b.zip").string());
  EXPECT_TRUE(v.ok()) << v.text;
  EXPECT_FALSE(v.signedBundle);
}

TEST_F(BundleFixture, AnyEditIsFound) {
  ASSERT_TRUE(WriteEvidenceBundle(Request("u.zip", false)).ok());
  ASSERT_TRUE(WriteEvidenceBundle(Request("s.zip", true)).ok());
  const std::string unsignedZip = (dir.path / "u.zip").string();
  const std::string signedZip = (dir.path / "s.zip").string();
  const std::string pub = Slurp(dir.path / "key.pub.pem");

  // An edited table fails against the manifest, even at its old size.
  BundleStatus v = VerifyEvidenceBundle(Edited(unsignedZip, "archive/V123451d.dbf", "daily ROWS"));
  EXPECT_EQ(v.code, BundleError::Mismatch);
  ASSERT_EQ(v.problems.size(), 1u);
  EXPECT_NE(v.problems[0].find("archive/V123451d.dbf"), std::string::npos);

  // The manifest rewritten to match the edit: only a signature finds it.
  ZipParts parts;
  ASSERT_TRUE(ReadZipParts(signedZip, parts, nullptr));
  std::string manifest;
  for (auto& [name, data] : parts) {
    if (name == kManifestName) manifest = data;
  }
  // Finds the table's 64-digit hex digest in the manifest and puts the digest of the new bytes in
  // its place, giving a manifest that matches the edited table.
  const std::string oldSha = Sha256Hex(Slurp(tables / "V123451d.dbf"));
  const size_t at = manifest.find(oldSha);
  ASSERT_NE(at, std::string::npos);
  std::string forged = manifest;
  forged.replace(at, 64, Sha256Hex("daily ROWS"));
  const std::string edited = Edited(signedZip, "archive/V123451d.dbf", "daily ROWS");
  const std::string tampered = Edited(edited, kManifestName, forged);
  // The forged manifest alone, with the table left as it was, no longer matches that table.
  EXPECT_TRUE(VerifyEvidenceBundle(Edited(unsignedZip, kManifestName, forged)).code ==
              BundleError::Mismatch);
  // Table and manifest both edited agree with each other, so only the signature over the manifest
  // shows the change.
  v = VerifyEvidenceBundle(tampered, pub);
  EXPECT_EQ(v.code, BundleError::BadSignature) << v.text;

  struct Case {
    std::string path, pubkey;
    BundleError want;
  } cases[] = {
      {signedZip, pub, BundleError::None},
      {signedZip, "", BundleError::None},  // by the key inside
      {signedZip, Slurp(dir.path / "other.pub.pem"), BundleError::BadSignature},
      {signedZip, Slurp(dir.path / "ec.pub.pem"), BundleError::BadSignature},
      {unsignedZip, pub, BundleError::BadSignature},  // a key given, no signature
  };
  // A key of another pair or another algorithm fails, and so does asking for a signature check on
  // an unsigned bundle.
  for (const Case& c : cases) {
    EXPECT_EQ(VerifyEvidenceBundle(c.path, c.pubkey).code, c.want) << c.path << c.pubkey;
  }
}

// Names a recipient's unzip would place outside its folder make the bundle
// invalid even when the manifest lists them with the right checksums.
TEST_F(BundleFixture, EntryNamesThatLeaveTheFolderAreRefused) {
  // Parent steps, an absolute path, backslash separators and a drive-relative name, each placed in
  // a zip whose manifest lists it with its correct hash and size.
  for (const std::string bad : {"../../x", "/abs/x", "..\\..\\z", "archive/../../y", "C:x"}) {
    const std::string data = "payload";
    // A manifest line is the hex digest, two spaces, the byte size, two spaces and the entry name.
    const std::string manifest =
        "# test\n" + Sha256Hex(data) + "  " + std::to_string(data.size()) + "  " + bad + "\n";
    std::string why;
    const std::string path = (dir.path / "bad.zip").string();
    ASSERT_TRUE(WriteFileWhole(path, ZipBytes({{bad, data}, {kManifestName, manifest}}, &why),
                               Existing::Replace))
        << why;
    const BundleStatus v = VerifyEvidenceBundle(path);
    EXPECT_EQ(v.code, BundleError::Mismatch) << bad;
    ASSERT_FALSE(v.problems.empty()) << bad;
    // The problem text must say "invalid file name" in Russian.
    EXPECT_NE(v.problems[0].find("недопустимое имя файла"), std::string::npos) << v.problems[0];
  }
  // A sound name next to them still verifies.
  ASSERT_TRUE(WriteEvidenceBundle(Request("good.zip", false)).ok());
  EXPECT_TRUE(VerifyEvidenceBundle((dir.path / "good.zip").string()).ok());
}

TEST_F(BundleFixture, KeyAndArchiveErrorsSayWhatIsWrongInRussian) {
  ASSERT_TRUE(WriteEvidenceBundle(Request("s.zip", true)).ok());
  // A private key passed where the public key belongs is refused, and the message names it as the
  // private one ("закрытый").
  const BundleStatus v =
      VerifyEvidenceBundle((dir.path / "s.zip").string(), Slurp(dir.path / "key.pem"));
  EXPECT_EQ(v.code, BundleError::BadSignature);
  EXPECT_NE(v.text.find("закрытый"), std::string::npos) << v.text;

  // The file starts with "PK" like a real zip but is not one; none.zip does not exist at all.
  std::ofstream(dir.path / "junk.zip") << "PK not really";
  for (const std::string& path :
       {(dir.path / "junk.zip").string(), (dir.path / "none.zip").string()}) {
    const BundleStatus j = VerifyEvidenceBundle(path);
    EXPECT_EQ(j.code, BundleError::Unreadable);
    // English library messages must not reach the user text.
    for (const char* english : {"Not a zip", "No such file", "archive", "exist"}) {
      EXPECT_EQ(j.text.find(english), std::string::npos) << j.text;
    }
  }
}

TEST_F(BundleFixture, BadInputIsRefusedAndLosesNothing) {
  // Not a zip, and a zip without a manifest.
  std::ofstream(dir.path / "junk.zip") << "PK not really";
  EXPECT_EQ(VerifyEvidenceBundle((dir.path / "junk.zip").string()).code, BundleError::Unreadable);
  std::string why;
  // A valid zip that lacks MANIFEST.txt counts as unreadable, just like a file that is not a zip.
  ASSERT_TRUE(WriteFileWhole((dir.path / "empty.zip").string(), ZipBytes({{"a.txt", "a"}}, &why),
                             Existing::Replace));
  EXPECT_EQ(VerifyEvidenceBundle((dir.path / "empty.zip").string()).code, BundleError::Unreadable);

  // A key that cannot sign writes no bundle and leaves an old one as it was.
  std::ofstream(dir.path / "old.zip") << "old bundle";
  struct Case {
    std::string key;
    BundleError want;
  } keys[] = {
      {(dir.path / "ec.pem").string(), BundleError::KeyFailed},
      {(dir.path / "missing.pem").string(), BundleError::KeyFailed},
      {(dir.path / "key.pub.pem").string(), BundleError::KeyFailed},
  };
  for (const Case& c : keys) {
    BundleRequest r = Request("old.zip", false);
    r.signKey = c.key;
    const BundleStatus st = WriteEvidenceBundle(r);
    EXPECT_EQ(st.code, c.want) << c.key;
    // The user text must not contain "PRIVATE", so no key material shows up in it.
    EXPECT_EQ(st.text.find("PRIVATE"), std::string::npos);
    // A failed write leaves the earlier bundle byte for byte as it was.
    EXPECT_EQ(Slurp(dir.path / "old.zip"), "old bundle");
  }

  BundleRequest r = Request("x.zip", false);
  // A serial with a letter is a bad request, while a well-formed serial with no stored data is
  // NoData.
  r.serial = "12a";
  EXPECT_EQ(WriteEvidenceBundle(r).code, BundleError::BadRequest);
  r = Request("x.zip", false);
  r.serial = "999";
  EXPECT_EQ(WriteEvidenceBundle(r).code, BundleError::NoData);
  r = Request("x.zip", false);
  // A period whose start lies after its end is refused too.
  std::swap(r.from, r.to);
  EXPECT_EQ(WriteEvidenceBundle(r).code, BundleError::BadRequest);
  // None of the refused requests creates the output file.
  EXPECT_FALSE(fs::exists(dir.path / "x.zip"));
}

}  // namespace
}  // namespace vorn
