#pragma once
// The evidence bundle of one device and period: a zip with the settings
// images, the archive tables, the intervention table, the settings
// description, the clock-check log and a manifest with the SHA-256 of every
// file. An optional Ed25519 signature of the manifest lets anyone with the
// public key detect later edits.
#include <filesystem>
#include <string>
#include <vector>

#include "common/DateTime.h"

namespace vorn {

inline constexpr const char* kManifestName = "MANIFEST.txt";
inline constexpr const char* kSignatureName = "MANIFEST.sig";
inline constexpr const char* kPublicKeyName = "MANIFEST.pub.pem";

struct BundleRequest {
  std::filesystem::path devDir;
  std::filesystem::path dataDir;
  std::string serial;
  TDateTime from = 0;
  TDateTime to = 0;
  std::string output;   // the .zip to write
  std::string signKey;  // PEM private key; empty: no signature
  TDateTime now = 0;    // when the bundle is made
};

enum class BundleError {
  None,
  BadRequest,   // serial, period
  NoData,       // nothing stored for the device
  KeyFailed,    // the signing key could not be used
  WriteFailed,  // the zip could not be written; an existing file stays
  Unreadable,   // not a zip, or no manifest
  Mismatch,     // a file differs from the manifest, is missing or extra
  BadSignature,
};

struct BundleStatus {
  BundleError code = BundleError::None;
  std::string text;                // user text
  std::vector<std::string> files;  // names written or checked
  std::vector<std::string> problems;
  bool signedBundle = false;
  bool ok() const { return code == BundleError::None; }
};

BundleStatus WriteEvidenceBundle(const BundleRequest& request);
// Checks every file against the manifest and, when the bundle is signed,
// the signature: by `publicKeyPem` when given, else by the key inside the
// bundle (which proves only that nothing changed since someone signed it).
BundleStatus VerifyEvidenceBundle(const std::string& path, const std::string& publicKeyPem = {});

}  // namespace vorn
