// Key IDs read from minisign public keys, shown as minisign 0.11 names them in its key files.
#include <gtest/gtest.h>

#include "bundle/minisign.h"

namespace vantor::bundle::minisign {
namespace {

TEST(Minisign, AKeyIdIsShownAsMinisignNamesIt) {
  struct Case {
    const char* publicKey;  // the base64 line of minisign's public key file
    const char* shown;      // its "untrusted comment: minisign public key ..."
  };
  for (const Case& c : {
           Case{"RWSC+tOTAzDkMlcIQONhuRNQ/cAmZB1BPnRXfQjCM78DsunZ+i9+Fy/V", "32E4300393D3FA82"},
           // The same key with the ID bytes of a minisign key it named "16C978FE06B583B": an ID
           // whose top four bits are zero is printed without a leading zero.
           Case{"untrusted comment: minisign public key 16C978FE06B583B\n"
                "RWQ7WGvgj5dsAVcIQONhuRNQ/cAmZB1BPnRXfQjCM78DsunZ+i9+Fy/V\n",
                "16C978FE06B583B"},
       }) {
    SCOPED_TRACE(c.shown);
    std::string problem;
    const auto key = parsePublicKey(c.publicKey, problem);
    ASSERT_TRUE(key) << problem;
    EXPECT_EQ(keyIdText(key->id), c.shown);
  }
}

}  // namespace
}  // namespace vantor::bundle::minisign
