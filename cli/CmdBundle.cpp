// vorn2ctl bundle: one device's settings images, archive and intervention
// tables, settings description and clock-check log of a period in a zip
// with a SHA-256 manifest, optionally signed; --verify checks such a zip.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "cli/CliCommand.h"
#include "cli/EvidenceArgs.h"
#include "cli/ProgramFolder.h"
#include "common/Clock.h"
#include "main/evidence/EvidenceBundle.h"

namespace vorn::cli {
namespace {

// When a key file is given, it is read whole into pem; otherwise pem stays empty. Every problem
// the check finds goes to stdout. The exit status is 2 for an unusable key, 1 for a failed check,
// and 0 with the file count otherwise.
int Verify(const std::string& path, const std::optional<std::string>& pubkey) {
  const char* me = "vorn2ctl bundle --verify";
  std::string pem;
  if (pubkey) {
    std::ifstream in(*pubkey, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    pem = s.str();
    // A file that did not open, or that is empty, is refused with exit 2.
    if (!in || pem.empty()) {
      std::fprintf(stderr, "%s: Не удалось прочитать открытый ключ из файла %s\n", me,
                   pubkey->c_str());
      return 2;
    }
    // The signer's secret must not travel; say so before anything else.
    if (pem.find("PRIVATE KEY-----") != std::string::npos) {
      std::fprintf(stderr,
                   "%s: В файле %s закрытый ключ, а для проверки нужен открытый: его дает "
                   "команда \"openssl pkey -in %s -pubout\"\n",
                   me, pubkey->c_str(), pubkey->c_str());
      return 2;
    }
  }
  const BundleStatus st = VerifyEvidenceBundle(path, pem);
  for (const std::string& p : st.problems) std::printf("%s\n", p.c_str());
  if (!st.ok()) {
    std::fprintf(stderr, "%s: %s\n", me, st.text.c_str());
    return 1;
  }
  std::printf("%s (%zu файлов)\n", st.text.c_str(), st.files.size());
  return 0;
}

int Bundle(CliContext& ctx) {
  const char* me = "vorn2ctl bundle";
  bool missing = false;
  const std::optional<std::string> verify = TakeValue(ctx.args, "--verify", &missing);
  if (missing) {
    std::fprintf(stderr, "%s: --verify needs the bundle's file name\n", me);
    return 2;
  }
  // TakeValue only ever sets missing to true, and the check above returned when it did, so missing
  // is still false on entry here.
  const std::optional<std::string> pubkey = TakeValue(ctx.args, "--pubkey", &missing);
  // --pubkey without --verify is a usage error.
  if (missing || (pubkey && !verify)) {
    std::fprintf(stderr, "%s: --pubkey PEM goes with --verify FILE.zip\n", me);
    return 2;
  }
  if (verify) {
    // In verify mode no other argument is accepted.
    if (!ctx.args.empty()) {
      std::fprintf(stderr, "%s: unexpected argument %s\n", me, ctx.args[0].c_str());
      return 2;
    }
    return Verify(*verify, pubkey);
  }
  // -o is tried first. --output is tried only when -o is wholly absent; a trailing "-o" sets
  // missing, so --output is skipped.
  std::optional<std::string> out = TakeValue(ctx.args, "-o", &missing);
  if (!out && !missing) out = TakeValue(ctx.args, "--output", &missing);
  if (missing || !out || out->empty()) {
    std::fprintf(stderr, "%s: -o FILE.zip names the bundle to write\n", me);
    return 2;
  }
  const bool force = TakeFlag(ctx.args, "--force");
  const std::optional<std::string> key = TakeValue(ctx.args, "--sign", &missing);
  // --sign is optional, but when given it must name a file.
  if (missing || (key && key->empty())) {
    std::fprintf(stderr, "%s: --sign needs the file of a PEM private key\n", me);
    return 2;
  }
  EvidenceArgs a;
  // A false return from EvidenceArgs::Take ends the command with exit 2 and no further message
  // here.
  if (!a.Take(ctx, me)) return 2;
  if (!ctx.args.empty()) {
    std::fprintf(stderr, "%s: unexpected argument %s\n", me, ctx.args[0].c_str());
    return 2;
  }
  // The output check receives --force; a refusal exits 2 before anything is written.
  if (!OutputAllowed(me, *out, a.programDir, a.settings, force)) return 2;
  BundleRequest r;
  r.devDir = a.devDir;
  r.dataDir = a.dataDir;
  r.serial = a.serial;
  r.from = a.from;
  r.to = a.to;
  r.output = *out;
  r.signKey = key.value_or("");
  r.now = SystemClock::Instance().Now();
  const BundleStatus st = WriteEvidenceBundle(r);
  if (!st.ok()) {
    std::fprintf(stderr, "%s: %s\n", me, st.text.c_str());
    return 1;
  }
  for (const std::string& f : st.files) std::printf("%s\n", f.c_str());
  std::printf("%s%s\n", st.text.c_str(), st.signedBundle ? " (подписан)" : "");
  return 0;
}

// This namespace-scope object registers the command during static initialization, before main
// runs.
RegisterCommand reg(
    "bundle",
    "bundle --serial S [--from dd.mm.yyyy] [--to dd.mm.yyyy] -o FILE.zip "
    "[--sign KEY.pem] [--force] | bundle --verify FILE.zip [--pubkey PUB.pem]   evidence "
    "bundle of a device (settings, tables, clock checks, SHA-256 manifest, "
    "Ed25519 signature) or its check",
    Bundle);

}  // namespace
}  // namespace vorn::cli
