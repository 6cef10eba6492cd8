#include "platform/crypto/Certificate.h"
#include "platform/crypto/Encoding.h"
#include "platform/crypto/Keys.h"
#include "platform/crypto/PasswordHash.h"
#include "platform/crypto/Pkcs12.h"
#include "platform/crypto/PrivateFile.h"
#include "platform/crypto/SecretBox.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/ec.h>
#include <openssl/rsa.h>

using namespace nuv::crypto;

namespace {

QString csd(const QString &name) { return nuv::test::satDir() + QStringLiteral("/csd/") + name; }

QByteArray satPassword()
{
    QFile f(csd(QStringLiteral("password.txt")));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

QFile::Permissions ownerOnly() { return QFile::ReadOwner | QFile::WriteOwner; }

} // namespace

TEST(Certificate, ReadsSatCsd)
{
    NUV_REQUIRE_SAT();
    const auto cert = Certificate::fromFile(csd(QStringLiteral("eku9003173c9_csd.cer")));
    ASSERT_TRUE(cert);
    EXPECT_EQ(cert->serialNumberHex(), QStringLiteral("3330303031303030303030343030303032343334"));
    EXPECT_EQ(cert->certificateNumber(), QStringLiteral("30001000000400002434"));
    EXPECT_EQ(cert->subject().value(QStringLiteral("CN")), QStringLiteral("ESCUELA KEMPER URGATE SA DE CV"));
    EXPECT_EQ(cert->subject().value(QStringLiteral("x500UniqueIdentifier")),
              QStringLiteral("EKU9003173C9 / XIQB891116QE4"));
    EXPECT_EQ(cert->subject().value(QStringLiteral("serialNumber")), QStringLiteral(" / XIQB891116MGRMZR05"));
    EXPECT_EQ(cert->issuer().value(QStringLiteral("O")), QStringLiteral("SERVICIO DE ADMINISTRACION TRIBUTARIA"));
    EXPECT_EQ(cert->notBefore(), QDateTime(QDate(2019, 6, 17), QTime(19, 44, 14), Qt::UTC));
    EXPECT_EQ(cert->notAfter(), QDateTime(QDate(2023, 6, 17), QTime(19, 44, 14), Qt::UTC));
    EXPECT_EQ(cert->keyUsage(), std::optional<quint32>(DigitalSignature | NonRepudiation));
    EXPECT_EQ(cert->publicKey().bits(), 2048);

    // The Base64 form reads back to the same certificate, as does PEM.
    const auto again = Certificate::fromData(cert->base64().toLatin1());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->der(), cert->der());
    const QByteArray pem = "-----BEGIN CERTIFICATE-----\n" + cert->base64().toLatin1() + "\n-----END CERTIFICATE-----\n";
    ASSERT_TRUE(Certificate::fromData(pem));
    EXPECT_FALSE(Certificate::fromData("not a certificate"));
}

TEST(PrivateKey, OpensSatKeyAndDetectsMismatchAndWrongPassword)
{
    NUV_REQUIRE_SAT();
    const auto cert = Certificate::fromFile(csd(QStringLiteral("eku9003173c9_csd.cer")));
    const auto key = PrivateKey::fromFile(csd(QStringLiteral("eku9003173c9_csd.key")), satPassword());
    const auto fiel = PrivateKey::fromFile(csd(QStringLiteral("eku9003173c9_fiel.key")), satPassword());
    ASSERT_TRUE(cert && key && fiel);
    EXPECT_TRUE(cert->matches(*key));
    EXPECT_TRUE(cert->publicKey().equals(key->publicKey()));
    EXPECT_FALSE(cert->matches(*fiel));
    EXPECT_TRUE(key->pairsWith(cert->publicKey()));
    EXPECT_TRUE(key->pairsWith(key->publicKey()));
    EXPECT_FALSE(fiel->pairsWith(cert->publicKey()));
    EXPECT_FALSE(PrivateKey().pairsWith(cert->publicKey()));
    EXPECT_FALSE(key->pairsWith(PublicKey()));

    QString error;
    EXPECT_FALSE(PrivateKey::fromFile(csd(QStringLiteral("eku9003173c9_csd.key")), "wrong", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ERR_peek_error(), 0ul) << "a failure must not leave errors queued";
    EXPECT_FALSE(PrivateKey::fromFile(QStringLiteral("/nonexistent.key"), satPassword()));
}

// Keys of every type, encrypted or plain PKCS#8 DER, read back as the key they are.
TEST(PrivateKey, ReadsPkcs8OfEachKeyType)
{
    const auto derDe = [](EVP_PKEY *key, const QByteArray &password) {
        BIO *bio = BIO_new(BIO_s_mem());
        const int ok = password.isEmpty() ? i2d_PKCS8PrivateKeyInfo_bio(bio, key)
                                          : i2d_PKCS8PrivateKey_bio(bio, key, EVP_aes_256_cbc(), password.constData(),
                                                                    int(password.size()), nullptr, nullptr);
        char *p = nullptr;
        const long n = BIO_get_mem_data(bio, &p);
        QByteArray der = ok == 1 ? QByteArray(p, int(n)) : QByteArray();
        BIO_free(bio);
        return der;
    };
    struct Caso {
        const char *nombre;
        EVP_PKEY *key;
    };
    for (const Caso &c : {Caso{"RSA", EVP_RSA_gen(1024)}, Caso{"EC", EVP_EC_gen("P-256")}}) {
        SCOPED_TRACE(c.nombre);
        ASSERT_NE(c.key, nullptr);
        unsigned char *pub = nullptr;
        const int n = i2d_PUBKEY(c.key, &pub);
        const QByteArray publica(reinterpret_cast<const char *>(pub), n);
        OPENSSL_free(pub);
        for (const QByteArray &password : {QByteArray("clave 1"), QByteArray()}) {
            const auto key = PrivateKey::fromData(derDe(c.key, password), password);
            ASSERT_TRUE(key);
            const auto *q = reinterpret_cast<const unsigned char *>(publica.constData());
            const PublicKey esperada(std::shared_ptr<EVP_PKEY>(d2i_PUBKEY(nullptr, &q, long(publica.size())), EVP_PKEY_free));
            ASSERT_FALSE(esperada.isNull());
            EXPECT_TRUE(key->pairsWith(esperada));
            EXPECT_EQ(EVP_PKEY_get_id(key->handle()), EVP_PKEY_get_id(c.key));
        }
        EXPECT_FALSE(PrivateKey::fromData(derDe(c.key, "clave 1"), "clave 2"));
        EXPECT_EQ(ERR_peek_error(), 0ul);
        EVP_PKEY_free(c.key);
    }
}

TEST(Signature, SignVerifyRecoverAndDigests)
{
    NUV_REQUIRE_SAT();
    const auto cert = Certificate::fromFile(csd(QStringLiteral("eku9003173c9_csd.cer")));
    const auto key = PrivateKey::fromFile(csd(QStringLiteral("eku9003173c9_csd.key")), satPassword());
    ASSERT_TRUE(cert && key);
    const QByteArray data = QStringLiteral("||4.0|A|1|Año|").toUtf8();

    for (auto alg : {DigestAlgorithm::Sha256, DigestAlgorithm::Sha1}) {
        const auto sig = sign(*key, data, alg);
        ASSERT_TRUE(sig);
        EXPECT_EQ(sig->size(), 256);
        EXPECT_EQ(sign(*key, data, alg), sig) << "PKCS#1 v1.5 is deterministic";
        EXPECT_TRUE(verify(cert->publicKey(), data, *sig, alg));
        EXPECT_FALSE(verify(cert->publicKey(), data + "x", *sig, alg));
        EXPECT_EQ(recoverDigest(cert->publicKey(), *sig, alg), digest(alg, data));
    }
    EXPECT_EQ(toHex(digest(DigestAlgorithm::Sha256, "abc")),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(toHex(digest(DigestAlgorithm::Sha1, "abc")), QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));
    EXPECT_EQ(toHex(digest(DigestAlgorithm::Md5, "abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));

    // A signature from another key yields no digest.
    const auto other = PrivateKey::generateRsa(2048);
    ASSERT_TRUE(other);
    const auto foreign = sign(*other, data, DigestAlgorithm::Sha256);
    EXPECT_FALSE(recoverDigest(cert->publicKey(), *foreign, DigestAlgorithm::Sha256));
}

TEST(Pkcs12, RoundTripInBothProfilesWrittenOwnerOnly)
{
    NUV_REQUIRE_SAT();
    const auto cert = Certificate::fromFile(csd(QStringLiteral("eku9003173c9_csd.cer")));
    const auto key = PrivateKey::fromFile(csd(QStringLiteral("eku9003173c9_csd.key")), satPassword());
    const auto fiel = PrivateKey::fromFile(csd(QStringLiteral("eku9003173c9_fiel.key")), satPassword());
    ASSERT_TRUE(cert && key && fiel);
    EXPECT_FALSE(createPkcs12(*cert, *fiel, "pw")) << "a key of another certificate is refused";

    QTemporaryDir dir;
    for (auto profile : {Pkcs12Profile::Modern, Pkcs12Profile::Legacy}) {
        const auto pfx = createPkcs12(*cert, *key, "s3cret", profile);
        ASSERT_TRUE(pfx);
        const QString path = dir.filePath(QStringLiteral("pfxpkcs12.pfx"));
        ASSERT_TRUE(writePrivateFile(path, *pfx));
        EXPECT_EQ(QFile::permissions(path) & 0x7077, ownerOnly());
        const auto back = readPkcs12(*pfx, "s3cret");
        ASSERT_TRUE(back);
        EXPECT_EQ(back->certificate.der(), cert->der());
        EXPECT_TRUE(back->certificate.matches(back->key));
        EXPECT_FALSE(readPkcs12(*pfx, "wrong"));
    }
}

TEST(Encoding, Base64HexAndWindows1252)
{
    EXPECT_EQ(base64Encode("ab"), QStringLiteral("YWI="));
    EXPECT_EQ(base64Encode("ab", Base64Padding::Unpadded), QStringLiteral("YWI"));
    EXPECT_EQ(base64Decode(QStringLiteral("YWI")), QByteArray("ab"));
    EXPECT_EQ(base64Decode(QStringLiteral("YW\nI=")), QByteArray("ab"));
    EXPECT_FALSE(base64Decode(QStringLiteral("YW*I")));
    EXPECT_EQ(toHex("\x01\xab", true), QStringLiteral("01AB"));
    EXPECT_EQ(toHex(QByteArray("\x00\x9f\xff", 3), false), QStringLiteral("009fff"));
    EXPECT_EQ(toHex({}, true), QString());
    EXPECT_EQ(fromHex(QStringLiteral("01aB")), QByteArray("\x01\xab"));
    EXPECT_FALSE(fromHex(QStringLiteral("0")));
    EXPECT_FALSE(fromHex(QStringLiteral("0g")));
    EXPECT_EQ(randomBytes(32).size(), 32);
    EXPECT_NE(randomBytes(16), randomBytes(16));

    const QString text = QStringLiteral("ñ€Œ✓");
    EXPECT_EQ(toWindows1252(text), QByteArray("\xf1\x80\x8c?"));
    EXPECT_EQ(fromWindows1252("\xf1\x80\x8c"), QStringLiteral("ñ€Œ"));

    QByteArray secret("key material");
    cleanse(secret);
    EXPECT_TRUE(secret.isEmpty());
}

TEST(PasswordHash, RoundTripWrongPasswordAndMalformedText)
{
    const QString stored = hashPassword(QStringLiteral("contraseña"));
    const QStringList parts = stored.split(QLatin1Char('$'));
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0], QStringLiteral("pbkdf2-sha256"));
    EXPECT_GE(parts[1].toInt(), 100000);
    EXPECT_EQ(base64Decode(parts[2])->size(), 16);
    EXPECT_TRUE(isPasswordHash(stored));
    EXPECT_FALSE(passwordHashNeedsUpgrade(stored));

    EXPECT_TRUE(verifyPassword(QStringLiteral("contraseña"), stored));
    EXPECT_FALSE(verifyPassword(QStringLiteral("contrasena"), stored));
    EXPECT_FALSE(verifyPassword(QString(), stored));
    EXPECT_NE(hashPassword(QStringLiteral("contraseña")), stored) << "salt must differ per hash";

    for (const char *bad : {"", "ADMIN", "pbkdf2-sha256$x$AAAA$AAAA", "pbkdf2-sha256$999999999$AAAA$AAAA",
                            "pbkdf2-sha1$1000$AAAAAAAAAAAAAAAAAAAAAA==$AAAAAAAAAAAAAAAAAAAAAA=="}) {
        EXPECT_FALSE(verifyPassword(QStringLiteral("ADMIN"), QString::fromLatin1(bad))) << bad;
        EXPECT_TRUE(passwordHashNeedsUpgrade(QString::fromLatin1(bad))) << bad;
    }
}

TEST(SecretBox, KeyFileRoundTripAndTamper)
{
    QTemporaryDir dir;
    const QString keyPath = dir.filePath(QStringLiteral("secret.key"));
    QString error;
    const auto box = SecretBox::openKeyFile(keyPath, &error);
    ASSERT_TRUE(box) << error.toStdString();
    EXPECT_EQ(QFile::permissions(keyPath) & 0x7077, ownerOnly());
    EXPECT_EQ(QFileInfo(keyPath).size(), 32);
    EXPECT_EQ(dir.path() + QStringLiteral("/secret.key"), keyPath);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "no temporary file left behind";

    const QString secret = QStringLiteral("pässwörd 12345678a");
    const QString sealed = box->encrypt(secret);
    EXPECT_FALSE(sealed.contains(QStringLiteral("12345678a")));
    EXPECT_NE(box->encrypt(secret), sealed) << "fresh nonce per text";
    EXPECT_EQ(box->decrypt(sealed), secret);
    EXPECT_EQ(box->decrypt(box->encrypt(QString())), QString());

    // The same file opened again gives the same key.
    const auto reopened = SecretBox::openKeyFile(keyPath);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->decrypt(sealed), secret);

    // Another key, a flipped byte, a cut or garbage text all fail cleanly.
    EXPECT_FALSE(SecretBox::fromKey(randomBytes(32))->decrypt(sealed));
    QByteArray raw = *base64Decode(sealed);
    for (int pos : {0, 14, int(raw.size()) - 1}) {
        QByteArray t = raw;
        t[pos] = char(t[pos] ^ 1);
        EXPECT_FALSE(box->decrypt(base64Encode(t))) << pos;
    }
    EXPECT_FALSE(box->decrypt(base64Encode(raw.left(20))));
    EXPECT_FALSE(box->decrypt(QStringLiteral("###")));

    // A damaged key file is reported, not replaced.
    const QString bad = dir.filePath(QStringLiteral("bad.key"));
    ASSERT_TRUE(writePrivateFile(bad, "short"));
    error.clear();
    EXPECT_FALSE(SecretBox::openKeyFile(bad, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(QFileInfo(bad).size(), 5);
}

namespace {

QString deBase64(const QString &stored) { return QString::fromUtf8(QByteArray::fromBase64(stored.toLatin1())); }

} // namespace

// Rows already stored hold these forms: both prefixes must keep opening, and
// new values keep their kind's prefix.
TEST(SecretBox, StoredFormatsKeepTheirPrefixAndOlderForms)
{
    const auto box = SecretBox::fromKey(QByteArray(SecretBox::kKeyBytes, '\x11'));
    ASSERT_TRUE(box);
    // Sealed under this key with a fixed nonce.
    const QString guardado = QStringLiteral("AAECAwQFBgcICQoLcI/XZR6D9kU0ieGsAR5r4oT5A6m8A/vwMuGjPg==");
    const QString secreto = QStringLiteral("clave ñ 123");

    const StoredSecretFormat clave{"NUV1:", deBase64};
    const StoredSecretFormat cuenta{"NUVC1:", nullptr, true};
    struct Caso {
        const StoredSecretFormat &formato;
        QString almacenado;
        std::optional<QString> esperado;
    } casos[] = {
        {clave, QStringLiteral("NUV1:") + guardado, secreto},
        {cuenta, QStringLiteral("NUVC1:") + guardado, secreto},
        {clave, QStringLiteral("Y2xhdmU"), QStringLiteral("clave")},           // older Base64 form
        {cuenta, QStringLiteral("en claro"), QStringLiteral("en claro")},       // older clear text
        {cuenta, QStringLiteral("NUV1:") + guardado, QStringLiteral("NUV1:") + guardado}, // not its kind
        {clave, QStringLiteral("NUV1:") + guardado.left(30), std::nullopt},      // damaged
        {cuenta, QStringLiteral("NUVC1:"), std::nullopt},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(box->unseal(c.formato, c.almacenado), c.esperado) << c.almacenado.toStdString();

    for (const StoredSecretFormat &f : {clave, cuenta}) {
        const QString nuevo = box->seal(f, secreto);
        EXPECT_TRUE(nuevo.startsWith(QLatin1String(f.prefix)));
        EXPECT_TRUE(SecretBox::isSealed(f, nuevo));
        EXPECT_EQ(box->unseal(f, nuevo), secreto);
        EXPECT_FALSE(SecretBox::fromKey(randomBytes(32))->unseal(f, nuevo)) << "another installation's key";
    }
    EXPECT_EQ(box->seal(cuenta, QString()), QString());
    EXPECT_TRUE(SecretBox::isSealed(clave, box->seal(clave, QString())));
    EXPECT_EQ(box->unseal(clave, box->seal(clave, QString())), QString());
}

TEST(SecretBox, WrappedKeyOpensOnlyWithItsPassphrase)
{
    const QByteArray key = randomBytes(SecretBox::kKeyBytes);
    const QString wrapped = wrapKey(key, QStringLiteral("frase de la instalación"));
    ASSERT_FALSE(wrapped.isEmpty());
    EXPECT_FALSE(wrapped.contains(base64Encode(key)));
    EXPECT_NE(wrapKey(key, QStringLiteral("frase de la instalación")), wrapped) << "salted";
    EXPECT_EQ(unwrapKey(wrapped, QStringLiteral("frase de la instalación")), key);

    QStringList parts = wrapped.split(QLatin1Char('$'));
    parts[4] = base64Encode(randomBytes(16));
    const QString otherSalt = parts.join(QLatin1Char('$'));
    const QString fields = wrapped.section(QLatin1Char('$'), 4);
    for (const QString &bad : {QStringLiteral("frase de la instalacion"), QStringLiteral(""), QStringLiteral("otra")})
        EXPECT_FALSE(unwrapKey(wrapped, bad)) << bad.toStdString();
    for (const QString &damaged : {otherSalt, wrapped.left(wrapped.size() - 4), QStringLiteral("scrypt$40$8$1$") + fields,
                                   QStringLiteral("pbkdf2$15$8$1$") + fields, QString()})
        EXPECT_FALSE(unwrapKey(damaged, QStringLiteral("frase de la instalación"))) << damaged.toStdString();
}

// Fields of shared databases: new ones under the data key, older ones
// (this workstation's key, older prefixes) still read and sealed again.
TEST(SecretBox, SharedFieldsUseTheDataKeyAndReadOlderForms)
{
    const auto workstation = *SecretBox::fromKey(QByteArray(SecretBox::kKeyBytes, '\x11'));
    const auto data = *SecretBox::fromKey(QByteArray(SecretBox::kKeyBytes, '\x22'));
    const SharedSecretBox shared(data, workstation);
    const SharedSecretBox otherWorkstation(data, *SecretBox::fromKey(randomBytes(SecretBox::kKeyBytes)));
    const SharedSecretBox withoutDataKey(std::nullopt, workstation);
    const StoredSecretFormat clave{"NUV1:", deBase64};
    const StoredSecretFormat cuenta{"NUVC1:", nullptr, true};
    const QString secreto = QStringLiteral("clave ñ 123");

    for (const StoredSecretFormat &f : {clave, cuenta}) {
        const QString nuevo = shared.seal(f, secreto);
        EXPECT_TRUE(nuevo.startsWith(QLatin1String(SharedSecretBox::kPrefix)));
        EXPECT_TRUE(SharedSecretBox::isSealed(f, nuevo));
        EXPECT_EQ(otherWorkstation.unseal(f, nuevo), secreto) << "the data key is shared";
        EXPECT_FALSE(withoutDataKey.unseal(f, nuevo)) << "not yet unwrapped here";
        EXPECT_EQ(shared.reseal(f, nuevo), nuevo);

        const QString viejo = workstation.seal(f, secreto);
        // Never sealed under one workstation's key: the others could not open it.
        EXPECT_TRUE(withoutDataKey.seal(f, secreto).isNull());
        EXPECT_EQ(shared.unseal(f, viejo), secreto);
        EXPECT_FALSE(otherWorkstation.unseal(f, viejo));
        EXPECT_EQ(withoutDataKey.reseal(f, viejo), viejo);
        EXPECT_EQ(otherWorkstation.reseal(f, viejo), viejo) << "kept when it does not open here";
        const QString resellado = shared.reseal(f, viejo);
        EXPECT_TRUE(resellado.startsWith(QLatin1String(SharedSecretBox::kPrefix)));
        EXPECT_EQ(otherWorkstation.unseal(f, resellado), secreto);
    }
    // Older unsealed forms are sealed at the next save as well.
    EXPECT_EQ(otherWorkstation.unseal(clave, shared.reseal(clave, QStringLiteral("Y2xhdmU"))), QStringLiteral("clave"));
    EXPECT_EQ(withoutDataKey.reseal(cuenta, QStringLiteral("en claro")), QStringLiteral("en claro"));
    EXPECT_EQ(shared.seal(cuenta, QString()), QString());
    EXPECT_EQ(shared.reseal(cuenta, QString()), QString());
}

TEST(SecretBox, WrittenKeyFileIsPrivateAndNeverReplaced)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("datos.key"));
    const QByteArray key = randomBytes(SecretBox::kKeyBytes);
    ASSERT_TRUE(SecretBox::writeKeyFile(path, key));
    EXPECT_EQ(QFile::permissions(path) & 0x7077, ownerOnly());
    EXPECT_FALSE(SecretBox::writeKeyFile(path, randomBytes(SecretBox::kKeyBytes)));
    EXPECT_FALSE(SecretBox::writeKeyFile(dir.filePath(QStringLiteral("corta.key")), QByteArray(5, 'x')));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("corta.key"))));
    const auto box = SecretBox::openKeyFile(path);
    ASSERT_TRUE(box);
    EXPECT_EQ(SecretBox::fromKey(key)->decrypt(box->encrypt(QStringLiteral("x"))), QStringLiteral("x"));
}
