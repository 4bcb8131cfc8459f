// The program's OpenSSL functions open the system's libraries at the first call. This test
// is linked like the program: against those functions, not against OpenSSL.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

bool mapped(const std::string& library) {
  std::ifstream maps("/proc/self/maps");
  const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
  return text.find(library) != std::string::npos;
}

std::string hex(const unsigned char* bytes, unsigned int size) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < size; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

TEST(OpenSslOnDemand, OpensTheLibrariesAtTheFirstCallAndHandsCallsOn) {
  EXPECT_FALSE(mapped("libcrypto.so")) << "nothing has called OpenSSL yet";

  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  ASSERT_EQ(EVP_Digest("abc", 3, digest, &size, EVP_sha256(), nullptr), 1);
  EXPECT_EQ(hex(digest, size), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_TRUE(mapped("libcrypto.so"));
  EXPECT_TRUE(mapped("libssl.so"));

  unsigned char random[16] = {};
  EXPECT_EQ(RAND_bytes(random, sizeof random), 1);

  // A client's first handshake step, through a pair of memory pipes: it writes its hello
  // and waits for the server's answer.
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  ASSERT_NE(context, nullptr);
  SSL* ssl = SSL_new(context);
  ASSERT_NE(ssl, nullptr);
  BIO* inside = nullptr;
  BIO* outside = nullptr;
  ASSERT_EQ(BIO_new_bio_pair(&inside, 0, &outside, 0), 1);
  SSL_set_bio(ssl, inside, inside);
  EXPECT_EQ(SSL_connect(ssl), -1);
  EXPECT_EQ(SSL_get_error(ssl, -1), SSL_ERROR_WANT_READ);
  const size_t hello = BIO_ctrl_pending(outside);
  EXPECT_GT(hello, 50u);
  unsigned char record[5] = {};
  EXPECT_EQ(BIO_read(outside, record, sizeof record), 5);
  EXPECT_EQ(record[0], 0x16) << "a TLS handshake record";
  SSL_free(ssl);  // frees `inside` with it
  BIO_free(outside);
  SSL_CTX_free(context);
}

}  // namespace
