/*
 * Computes SHA-256 hex digests and Ed25519 signatures and checks them through OpenSSL's EVP
 * interface. SignEd25519 reads an unencrypted PEM private key from a file, insists on Ed25519 and
 * signs in one pass. It returns the signature together with the key's public half as PEM, so a
 * verifier can be handed both. VerifyEd25519 parses a public key from PEM held in memory and tells
 * a private key given by mistake apart from a key of another kind. Unique-pointer deleters own
 * every OpenSSL object, so each early return frees them.
 */
#include "main/evidence/EvidenceCrypto.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <memory>

namespace vorn {

namespace {

// Deleters that let unique_ptr release keys, digest contexts and memory BIOs on every return path.
struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;
using Bio = std::unique_ptr<BIO, BioFree>;

// PEM callback that refuses to prompt: a key protected by a pass phrase is
// unreadable here rather than a question on the terminal.
int NoPassphrase(char*, int, int, void*) { return 0; }

}  // namespace

std::string Sha256Hex(std::string_view bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  // SHA-256 gives len = 32, hence 64 digits, each byte high nibble first: 0xA5 becomes "a5".
  for (unsigned int i = 0; i < len; ++i) {
    out += hex[md[i] >> 4];
    out += hex[md[i] & 15];
  }
  return out;
}

CryptoStatus SignEd25519(const std::string& keyPath, std::string_view message,
                         std::string& signature, std::string& publicKeyPem) {
  CryptoStatus st;
  Pkey key;
  // A file that fails to open leaves `key` empty and gets the same KeyUnreadable answer as a file
  // with no usable PEM key.
  if (FILE* f = std::fopen(keyPath.c_str(), "rb")) {
    key.reset(PEM_read_PrivateKey(f, nullptr, NoPassphrase, nullptr));
    std::fclose(f);
  }
  if (!key) {
    return {CryptoError::KeyUnreadable, "Не удалось прочитать закрытый ключ из файла " + keyPath};
  }
  // Any other algorithm is refused before signing, which is how an EC key becomes NotEd25519.
  if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519) {
    return {CryptoError::NotEd25519, "Ключ в файле " + keyPath + " не является ключом Ed25519"};
  }
  MdCtx ctx(EVP_MD_CTX_new());
  size_t len = 0;
  // Ed25519 takes no separate digest, so the digest type is null; the first EVP_DigestSign call
  // passes no buffer and only reports the signature length.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), nullptr, &len,
                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1) {
    return {CryptoError::SignFailed, "Не удалось подписать пакет"};
  }
  std::string sig(len, '\0');
  if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len,
                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1) {
    return {CryptoError::SignFailed, "Не удалось подписать пакет"};
  }
  // Trims to the length the second call actually wrote.
  sig.resize(len);
  Bio mem(BIO_new(BIO_s_mem()));
  if (!mem || PEM_write_bio_PUBKEY(mem.get(), key.get()) != 1) {
    return {CryptoError::SignFailed, "Не удалось подписать пакет"};
  }
  char* data = nullptr;
  // The memory BIO's text is not NUL-terminated, so it is copied by the returned length.
  const long n = BIO_get_mem_data(mem.get(), &data);
  publicKeyPem.assign(data, static_cast<size_t>(n));
  // The output arguments are set only here, so a failure leaves them as the caller passed them.
  signature = std::move(sig);
  return st;
}

bool VerifyEd25519(std::string_view publicKeyPem, std::string_view message,
                   std::string_view signature, std::string* why) {
  // A read-only BIO over the caller's bytes.
  Bio mem(BIO_new_mem_buf(publicKeyPem.data(), static_cast<int>(publicKeyPem.size())));
  Pkey key(mem ? PEM_read_bio_PUBKEY(mem.get(), nullptr, NoPassphrase, nullptr) : nullptr);
  // When parsing fails and the text has a private-key PEM footer, the reason tells how to get the
  // public key instead.
  if (!key && publicKeyPem.find("PRIVATE KEY-----") != std::string_view::npos) {
    if (why) {
      *why =
          "вместо открытого ключа дан закрытый; открытый ключ получают командой "
          "\"openssl pkey -in KEY.pem -pubout\"";
    }
    return false;
  }
  // Covers text that is no PEM public key at all as well as a valid key of another algorithm.
  if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519) {
    if (why) *why = "Открытый ключ не является ключом Ed25519";
    return false;
  }
  MdCtx ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
    if (why) *why = "Не удалось проверить подпись";
    return false;
  }
  // EVP_DigestVerify returns 1 only for a matching signature; both a mismatch and an error count
  // as false.
  const bool ok =
      EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                       signature.size(), reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) == 1;
  if (!ok && why) *why = "Подпись не соответствует содержимому пакета";
  return ok;
}

}  // namespace vorn
