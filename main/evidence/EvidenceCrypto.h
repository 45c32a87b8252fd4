#pragma once
// SHA-256 and Ed25519 through OpenSSL's EVP interface. Keys are PEM files;
// a private key is read, used and wiped, never copied out or printed.
#include <string>
#include <string_view>

namespace vorn {

// 64 lower-case hex digits.
std::string Sha256Hex(std::string_view bytes);

enum class CryptoError {
  None,
  KeyUnreadable,  // the file is missing or is not a PEM key
  NotEd25519,     // a key of another algorithm
  SignFailed,
};

struct CryptoStatus {
  CryptoError code = CryptoError::None;
  std::string text;  // user text
  bool ok() const { return code == CryptoError::None; }
};

// Signs `message` with the private key in `keyPath`; the 64-byte signature
// and the matching public key (PEM) come back.
CryptoStatus SignEd25519(const std::string& keyPath, std::string_view message,
                         std::string& signature, std::string& publicKeyPem);

// True when `signature` is a valid Ed25519 signature of `message` by the
// public key `publicKeyPem`; a key that is no Ed25519 public key is false
// with the reason in *why.
bool VerifyEd25519(std::string_view publicKeyPem, std::string_view message,
                   std::string_view signature, std::string* why = nullptr);

}  // namespace vorn
