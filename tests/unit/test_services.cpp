/*
 * Checks the encodings and request paths of the OCR and translation services with GoogleTest, from
 * pure functions up to real HTTP exchanges. The first part feeds fixed inputs to form encoding,
 * MD5, translation signing and PNG/base64 upload encoding, and compares the output byte for byte.
 * The WireTest fixture starts a FakeHttpServer and points the OCR, Vision and translate endpoints
 * at it. Its send() then runs one request through a fresh RequestProvider and spins the Qt event
 * loop until the completion runs. The last part checks which RecognitionClient class each engine
 * and Google road gets, how each road's reply reader turns a status and body into an outcome, and
 * what each road sends and prints.
 */
#include "BaiduRecognitionClient.h"
#include "Endpoints.h"
#include "FakeHttpServer.h"
#include "GoogleOCRRecognitionClient.h"
#include "ImageEncoding.h"
#include "LumenoObject.h"
#include "Md5.h"
#include "OutputCapture.h"
#include "ParameterEncoding.h"
#include "RequestConfig.h"
#include "RequestProvider.h"
#include "Translation.h"
#include "UserDefaults.h"
#include "VisionRecognitionClient.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <typeinfo>

using namespace lumeno;
using namespace std::chrono_literals;

namespace {

// --- Pure encodings ---------------------------------------------------------------------------

struct FormCase
{
    // The insertion order of the cases does not matter, because QVariantMap keeps its keys sorted;
    // that sorting is what makes every expected string ascend by key.
    QVariantMap parameters;
    QByteArray expected;
};

// Gives GoogleTest a readable label for a failing case: the expected encoded string rather than a
// byte dump of the struct.
void PrintTo(const FormCase &c, std::ostream *out)
{
    *out << '"' << c.expected.toStdString() << '"';
}

class FormEncoding : public ::testing::TestWithParam<FormCase>
{
};

// In the cases, letters, digits and -._~/? stay as they are, while space, +, &, =, %, # and
// newline become %XX. Non-ASCII text is encoded as its UTF-8 bytes, so é gives %C3%A9, and an
// empty value still keeps its key and '='.
TEST_P(FormEncoding, KeysAscendAndOnlyTheSafeCharactersStay)
{
    EXPECT_EQ(ParameterEncoding::formEncoded(GetParam().parameters), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormEncoding,
    ::testing::Values(FormCase{{{"q", "a b"}, {"from", "auto"}}, "from=auto&q=a%20b"},
                      FormCase{{{"q", "Az09-._~/?"}}, "q=Az09-._~/?"},
                      FormCase{{{"q", "a+b&c=d%e#f"}}, "q=a%2Bb%26c%3Dd%25e%23f"},
                      FormCase{{{"q", QStringLiteral("é中")}}, "q=%C3%A9%E4%B8%AD"},
                      FormCase{{{"q", "line\nbreak"}, {"a b", ""}}, "a%20b=&q=line%0Abreak"}));

struct Md5Case
{
    // UTF-8 input text.
    const char *text;
    // Reference digest in lowercase hex.
    const char *digest;
};

void PrintTo(const Md5Case &c, std::ostream *out)
{
    *out << '"' << c.text << '"';
}

class Md5Vectors : public ::testing::TestWithParam<Md5Case>
{
};

// The first argument picks the letter case: 0 must give the lowercase reference digest and 1 the
// same digest uppercased.
TEST_P(Md5Vectors, MatchTheReferenceDigests)
{
    // fromUtf8 makes the hashed bytes those of the literal, because md5Hex is expected to hash the
    // UTF-8 form of the QString.
    const QString text = QString::fromUtf8(GetParam().text);
    EXPECT_EQ(md5Hex(0, text), QLatin1String(GetParam().digest));
    EXPECT_EQ(md5Hex(1, text), QString::fromLatin1(GetParam().digest).toUpper());
}

// The RFC 1321 test suite, but for the empty text, which has no digest here.
INSTANTIATE_TEST_SUITE_P(
    Rfc1321, Md5Vectors,
    ::testing::Values(
        Md5Case{"a", "0cc175b9c0f1b6a831c399e269772661"},
        Md5Case{"abc", "900150983cd24fb0d6963f7d28e17f72"},
        Md5Case{"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        Md5Case{"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        Md5Case{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                "d174ab98d277d9f5a5611c2c9f419d9f"},
        Md5Case{"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
                "0",
                "57edf4a22be3c955ac49da2e2107b67a"}));

TEST(Md5Hex, DigestsTheUtf8BytesAndGivesNothingForTheEmptyText)
{
    // One CJK character is three UTF-8 bytes, so this digest pins that the hash is taken over
    // UTF-8 rather than UTF-16 or Latin-1.
    EXPECT_EQ(md5Hex(0, QStringLiteral("中")), QLatin1String("aed1dfbc31703955e64806b799b67645"));
    // The empty text gives an empty string and prints a fixed warning line, which is captured and
    // compared exactly, trailing newline included.
    testing::internal::CaptureStdout();
    EXPECT_EQ(md5Hex(0, QString()), QString());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "⚠️⚠️⚠️md5加密无效的字符串⚠️⚠️⚠️\n");
}

TEST(TranslationSigning, MatchesTheServicesPublishedExample)
{
    // Fixed appid, text, salt and key with a fixed digest: any change in how translationSign joins
    // its four strings before hashing changes this lowercase hex result.
    EXPECT_EQ(translationSign("2015063000000001", "apple", "1435660288", "12345678"),
              QLatin1String("f89f9594663708c1605f3d736d01d2d4"));
}

TEST(TranslationSigning, ParametersAreSignedAndNeverHoldTheSecret)
{
    // Empty text, target "fra" and salt "7". The source language is not passed in and must come
    // back as "auto".
    const QVariantMap parameters = translationParameters(QString(), "fra", "7");
    // keys() of a QVariantMap are sorted, so this pins the exact set of six fields sent, none of
    // them holding the secret key.
    EXPECT_EQ(parameters.keys(), (QStringList{"appid", "from", "q", "salt", "sign", "to"}));
    EXPECT_EQ(parameters["appid"], QLatin1String(kTranslationAppId));
    EXPECT_EQ(parameters["from"], QLatin1String("auto"));
    EXPECT_EQ(parameters["to"], QLatin1String("fra"));
    EXPECT_EQ(parameters["q"], QString());
    // The empty text still signs: appid, salt and key alone.
    EXPECT_EQ(parameters["sign"],
              md5Hex(0, QLatin1String(kTranslationAppId) + "7" + kTranslationSecretKey));
    // Besides equalling the expected digest, sign must be 32 lowercase hex characters.
    EXPECT_TRUE(
        QRegularExpression("^[0-9a-f]{32}$").match(parameters["sign"].toString()).hasMatch());
    // Neither the encoded body that goes on the wire nor the text describeParameters gives may
    // contain the secret; only its hash inside sign appears.
    EXPECT_FALSE(ParameterEncoding::formEncoded(parameters).contains(kTranslationSecretKey));
    EXPECT_FALSE(describeParameters(parameters).contains(kTranslationSecretKey));
}

TEST(TranslationSigning, SaltIsOneDigitAndTakesEveryDigit)
{
    QSet<QString> seen;
    // If all ten digits were equally likely, 2000 draws would miss one of them with odds near 10 ×
    // 0.9^2000, about 1e-90, so seen is expected to reach all ten.
    for (int i = 0; i < 2000; ++i) {
        const QString salt = translationSalt();
        // ASSERT stops the loop at the first malformed salt and prints it, instead of reporting up
        // to 2000 failures.
        ASSERT_TRUE(QRegularExpression("^[0-9]$").match(salt).hasMatch()) << salt.toStdString();
        seen.insert(salt);
    }
    EXPECT_EQ(seen.size(), 10);
}

// --- Image encoding ---------------------------------------------------------------------------

QImage decodedUpload(const QImage &source)
{
    // Helper that encodes the image, checks the transport form and decodes it back. A null image
    // is returned when there is no encoding, so callers can assert on isNull.
    const std::optional<QByteArray> encoded = encodePngBase64(source);
    if (!encoded)
        return {};
    // The base64 must be a single line with no breaks.
    EXPECT_FALSE(encoded->contains('\n'));
    // With AbortOnBase64DecodingErrors any stray character gives an empty array, which then fails
    // the PNG signature check below instead of decoding part of an image.
    const QByteArray png =
        QByteArray::fromBase64(*encoded, QByteArray::AbortOnBase64DecodingErrors);
    // The eight-byte PNG file signature.
    EXPECT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
    return QImage::fromData(png, "png");
}

TEST(ImageEncoding, EveryPixelSurvivesWithoutAlpha)
{
    // Each format is made from the same ARGB picture, covering 32-bit, premultiplied, packed
    // 24-bit and grayscale sources.
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied,
                                        QImage::Format_RGB888, QImage::Format_Grayscale8}) {
        // For RGB888 a 37-pixel row is 111 bytes, not a multiple of four, so mishandled scanline
        // padding would shear the decoded image.
        QImage source(37, 11, QImage::Format_ARGB32);
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x)
                source.setPixel(x, y, qRgba(x * 7, y * 23, (x * y) & 0xff, 255));
        source = source.convertToFormat(format);
        const QImage decoded = decodedUpload(source);
        ASSERT_FALSE(decoded.isNull()) << format;
        // The upload must carry no alpha channel, even when the source format had one.
        EXPECT_FALSE(decoded.hasAlphaChannel()) << format;
        // Comparing both sides in RGB32 checks every pixel. For the grayscale source, both sides
        // hold the already reduced gray values.
        EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32),
                  source.convertToFormat(QImage::Format_RGB32))
            << format;
    }
}

TEST(ImageEncoding, ANullImageHasNoEncoding)
{
    // A null image yields std::nullopt, not an empty string.
    EXPECT_FALSE(encodePngBase64(QImage()).has_value());
}

// --- Endpoints --------------------------------------------------------------------------------

class EndpointsTest : public ::testing::Test
{
protected:
    // Writes the content to a fixed name in this test's temporary directory and returns the path;
    // a second call in the same test would overwrite the first file.
    QString file(const QByteArray &content)
    {
        const QString path = m_dir.path() + "/endpoints.json";
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        return path;
    }

    // Removed with its contents when the fixture is destroyed.
    QTemporaryDir m_dir;
    // Starts empty, so Endpoints::load sees only the variables a test inserts, not the real
    // process environment.
    QProcessEnvironment m_environment;
};

TEST_F(EndpointsTest, DefaultsWithoutFileOrEnvironment)
{
    // The file does not exist, so every field must keep its built-in default.
    const Endpoints endpoints = Endpoints::load(m_dir.path() + "/none.json", m_environment);
    EXPECT_EQ(endpoints.ocrServer, QUrl("http://127.0.0.1:18765"));
    EXPECT_EQ(endpoints.vision, QUrl("https://vision.googleapis.com"));
    EXPECT_EQ(endpoints.translate, QUrl("https://fanyi-api.baidu.com"));
    EXPECT_EQ(endpoints.googleRoad, GoogleRoad::vision);
}

TEST_F(EndpointsTest, EnvironmentWinsOverTheFileAndBadEntriesKeepTheDefault)
{
    // visionURL has an ftp scheme and must be rejected. ocrServerURL loses to the environment, and
    // translateURL from the file is kept because the environment's value for it is rejected.
    const QString path = file(R"({"ocrServerURL": "http://10.0.0.5:1", "visionURL": "ftp://x",
                                  "translateURL": "http://t.example/base", "googleRoad": "server"})");
    m_environment.insert("LUMENO_OCR_SERVER_URL", "http://127.0.0.1:4242");
    // A value with spaces and no scheme, which must not pass as an address.
    m_environment.insert("LUMENO_TRANSLATE_URL", "not a url?x=1");
    testing::internal::CaptureStdout();
    const Endpoints endpoints = Endpoints::load(path, m_environment);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(endpoints.ocrServer, QUrl("http://127.0.0.1:4242"));
    EXPECT_EQ(endpoints.vision, QUrl("https://vision.googleapis.com"));
    EXPECT_EQ(endpoints.translate, QUrl("http://t.example/base"));
    EXPECT_EQ(endpoints.googleRoad, GoogleRoad::server);
    // The rejected values are named by their origin, never shown.
    EXPECT_EQ(printed.find("ftp://"), std::string::npos);
    EXPECT_EQ(printed.find("not a url"), std::string::npos);
    EXPECT_NE(printed.find("LUMENO_TRANSLATE_URL"), std::string::npos);
}

TEST_F(EndpointsTest, ADamagedFileKeepsTheDefaults)
{
    testing::internal::CaptureStdout();
    // Malformed JSON must leave the defaults in place. The output is captured only to keep the
    // complaint out of the test log.
    const Endpoints endpoints = Endpoints::load(file("{not json"), m_environment);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(endpoints.ocrServer, QUrl("http://127.0.0.1:18765"));
}

// The alerts the user reads, written out here so that a slip in the program's constants shows.
struct AlertTextCase
{
    const char *name;
    QString constant;
    // The same text written out in UTF-8 bytes, independent of the program's constant.
    const char *literalUtf8;
    // The UTF-8 length catches a look-alike character even where the text reads the same. For
    // example, "Sorry" (5) + full-width comma (3) + "no text extracted" (17) + full-width
    // exclamation mark (3) = 28, and ASCII punctuation would give 24.
    int utf8Bytes;
};

void PrintTo(const AlertTextCase &c, std::ostream *out)
{
    *out << c.name;
}

class AlertTexts : public ::testing::TestWithParam<AlertTextCase>
{
};

TEST_P(AlertTexts, AreWordForWordTheFixedMessages)
{
    // The constant must equal the literal character for character.
    EXPECT_EQ(GetParam().constant, QString::fromUtf8(GetParam().literalUtf8));
    EXPECT_EQ(GetParam().constant.toUtf8().size(), GetParam().utf8Bytes);
}

// The name field becomes the GoogleTest case name, so it must be a unique valid identifier.
INSTANTIATE_TEST_SUITE_P(
    Messages, AlertTexts,
    ::testing::Values(
        AlertTextCase{"serverUnreachable", kServerUnreachableMessage,
                      "No returned value. Remote server is unaccessable. Please contact our "
                      "support team.",
                      82},
        // With the full-width comma and exclamation mark.
        AlertTextCase{"noTextExtracted", kNoTextExtractedMessage,
                      "Sorry\xEF\xBC\x8Cno text extracted\xEF\xBC\x81", 28},
        AlertTextCase{"translationFailed", kTranslationFailedMessage,
                      "Text translation failed, please contact our team", 48}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ServiceAddress, AppendsThePathToAnyPrefixWithoutADoubledSlash)
{
    EXPECT_EQ(serviceAddress(QUrl("http://h:1"), "/api/x"), QUrl("http://h:1/api/x"));
    // The prefix's trailing slash and the path's leading slash join into one: "/pre/" plus
    // "/api/x" gives "/pre/api/x".
    EXPECT_EQ(serviceAddress(QUrl("http://h:1/pre/"), "/api/x"), QUrl("http://h:1/pre/api/x"));
}

// --- Requests on the wire ---------------------------------------------------------------------

class WireTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // ASSERT in SetUp ends the test before any request is made if the fake server cannot
        // start.
        ASSERT_TRUE(m_server.start().ok);
        // All three services point at the one fake server, so each test tells requests apart by
        // their path.
        m_endpoints.ocrServer = m_server.baseUrl();
        m_endpoints.vision = m_server.baseUrl();
        m_endpoints.translate = m_server.baseUrl();
    }

    // Runs one request to its end through a fresh provider and returns its result, checking the
    // completion contract on the way.
    RequestResult send(const RequestConfig &target, RequestProvider::Options options = {})
    {
        int calls = 0;
        RequestResult result;
        // The completion writes calls and result by reference, so send must not return before the
        // completion has run; the wait below ensures that.
        RequestProvider::create(m_endpoints, options)->request(target, [&](const RequestResult &r) {
            ++calls;
            result = r;
        });
        // The completion must be delivered later from the event loop, never synchronously inside
        // request().
        EXPECT_EQ(calls, 0) << "completion ran inside request()";
        // qWaitFor spins the event loop until the first call or until 20 seconds have passed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 20000));
        // A second completion would come from the same reply's events.
        QTest::qWait(20);
        // Exactly one completion per request.
        EXPECT_EQ(calls, 1);
        return result;
    }

    // Returns the only request the fake server recorded. After a count mismatch it returns an
    // empty HttpRequest, so callers can keep comparing fields without crashing.
    HttpRequest onlyRequest()
    {
        const auto requests = m_server.requests();
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? HttpRequest{} : requests.front();
    }

    // Counts header lines whose name matches case-insensitively, so a header set twice under
    // different casing is caught.
    static int headerCount(const HttpRequest &request, const QByteArray &name)
    {
        int count = 0;
        for (const auto &[key, value] : request.headers)
            count += key.compare(name, Qt::CaseInsensitive) == 0;
        return count;
    }

    test::FakeHttpServer m_server;
    Endpoints m_endpoints;
};

TEST_F(WireTest, TranslationIsAFormWithTheAppIdQuery)
{
    // The body is the form encoding: keys in ascending order, with the space as %20.
    send(RequestConfig::translate({{"q", "a b"}, {"from", "auto"}}));
    const HttpRequest request = onlyRequest();
    EXPECT_EQ(request.method, "POST");
    // The appId is sent in the query in addition to the form body.
    EXPECT_EQ(request.rawUri, "/api/trans/vip/translate?appId=48213079561240853");
    EXPECT_EQ(request.body, "from=auto&q=a%20b");
    const QByteArray type = request.header("Content-Type");
    // Compared byte for byte, two media types joined by a semicolon: 33 bytes for the form type, 1
    // for ';', 17 for "application/json;" and 14 for " charset=utf-8" make 65, so stray whitespace
    // fails too.
    EXPECT_EQ(type, "application/x-www-form-urlencoded;application/json; charset=utf-8");
    EXPECT_EQ(type.size(), 65);
    EXPECT_EQ(headerCount(request, "content-type"), 1);
}

TEST_F(WireTest, MakerServerRecognitionIsCompactJson)
{
    send(RequestConfig::baidu("QUJD+/==", "ENG"));
    const HttpRequest request = onlyRequest();
    EXPECT_EQ(request.rawUri, "/api/ocr/GetBaiduOcrTextNew");
    EXPECT_EQ(request.header("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(headerCount(request, "content-type"), 1);
    // No newline and no ": " separator means compact JSON, unlike the indented Vision body.
    EXPECT_FALSE(request.body.contains('\n'));
    EXPECT_FALSE(request.body.contains(": "));
    EXPECT_EQ(QJsonDocument::fromJson(request.body).object(),
              (QJsonObject{{"imageBase64", "QUJD+/=="}, {"languageIndex", "ENG"}}));
}

TEST_F(WireTest, CloudVisionBodyIsIndentedAndTheKeyIsEscapedInTheQuery)
{
    // The key holds a space, '&', '=' and '#', each of which would split or cut the query if sent
    // raw, so each must arrive percent-encoded.
    send(visionRequest(m_endpoints, "QUJD", "k y&x=1#"));
    const HttpRequest request = onlyRequest();
    EXPECT_EQ(request.rawUri, "/v1/images:annotate?key=k%20y%26x%3D1%23");
    EXPECT_EQ(request.header("content-type"), "application/json; charset=utf-8");
    // A newline followed by four spaces marks indented JSON.
    EXPECT_TRUE(request.body.contains("\n    "));
    // The features array holds two separate objects, one with type and one with maxResults, not
    // one object with both keys.
    const QJsonObject expected = QJsonDocument::fromJson(R"({"requests": [{
        "image": {"content": "QUJD"},
        "features": [{"type": "TEXT_DETECTION"}, {"maxResults": 1}]}]})")
                                     .object();
    EXPECT_EQ(QJsonDocument::fromJson(request.body).object(), expected);
}

TEST_F(WireTest, AGivenAddressKeepsItsQueryAndTheBodyGoesAsItIs)
{
    QUrl url = m_server.baseUrl();
    url.setPath("/v1/images:annotate");
    // StrictMode keeps %2F encoded as given. The request must pass the query on without decoding
    // it to '/'.
    url.setQuery("key=a%2Fb&x=1", QUrl::StrictMode);
    // The explicit length keeps the NUL and the bytes after it. The body must arrive byte for
    // byte, with nothing re-encoded.
    const QByteArray body("raw\0bytes\r\n", 11);
    send(RequestConfig::google(url, body));
    const HttpRequest request = onlyRequest();
    EXPECT_EQ(request.rawUri, "/v1/images:annotate?key=a%2Fb&x=1");
    EXPECT_EQ(request.body, body);
}

struct StatusCase
{
    int status;
    QByteArray body;
};

void PrintTo(const StatusCase &c, std::ostream *out)
{
    *out << "status " << c.status;
}

class AnswerTest : public WireTest, public ::testing::WithParamInterface<StatusCase>
{
};

TEST_P(AnswerTest, EveryStatusIsAResponse)
{
    // isSuccess means a reply arrived, whatever its status; judging the status is left to the
    // reply readers.
    m_server.setReply(GetParam().status, GetParam().body);
    const RequestResult result = send(RequestConfig::baidu("x", ""));
    ASSERT_TRUE(result.isSuccess());
    EXPECT_EQ(result.response->statusCode, GetParam().status);
    EXPECT_EQ(result.response->data, GetParam().body);
    // Redirects are not followed: a 3xx is a status like any other.
    EXPECT_EQ(m_server.requests().size(), 1u);
}

// Success, server and client errors, an empty body and a redirect; each must come back with its
// own status and body.
INSTANTIATE_TEST_SUITE_P(Statuses, AnswerTest,
                         ::testing::Values(StatusCase{200, R"({"status":200})"},
                                           StatusCase{500, R"({"error":"boom"})"},
                                           StatusCase{404, ""}, StatusCase{302, "moved"},
                                           // Qt reports these two as protocol errors.
                                           StatusCase{400, R"({"error":{"code":400}})"},
                                           StatusCase{418, "teapot"}, StatusCase{503, "busy"}));

TEST_F(WireTest, AReplyCutBeforeTheEndOfItsBodyIsAFailure)
{
    // A status line and three of the ten bytes it announces, then the connection closes.
    QTcpServer cutting;
    // Port 0 lets the system choose a free port, which serverPort() reads back below.
    ASSERT_TRUE(cutting.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&cutting, &QTcpServer::newConnection, [&] {
        QTcpSocket *socket = cutting.nextPendingConnection();
        // The reply is written only once request bytes have arrived, so the client has finished
        // sending before the connection closes.
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            socket->readAll();
            // Content-Length announces 10 bytes but only "abc" follows, so the body ends seven
            // bytes short.
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc");
            socket->disconnectFromHost();
        });
    });
    m_endpoints.ocrServer = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(cutting.serverPort()));
    const RequestResult result = send(RequestConfig::baidu("x", ""));
    EXPECT_FALSE(result.isSuccess()) << result.response->data.toStdString();
    // A cut body must be reported with the fixed text "no response".
    EXPECT_EQ(result.failure, "no response");
}

TEST_F(WireTest, ABodyOverTheLimitIsAFailureAndOneAtTheLimitIsNot)
{
    RequestProvider::Options options;
    // 64 KiB is 65536 bytes. A body of exactly 65536 passes and one of 65537 fails, so the limit
    // is inclusive.
    options.maxReplyBytes = 64 * 1024;
    m_server.setReply(200, QByteArray(64 * 1024, 'a'));
    EXPECT_TRUE(send(RequestConfig::baidu("x", ""), options).isSuccess());
    m_server.setReply(200, QByteArray(64 * 1024 + 1, 'a'));
    const RequestResult tooLarge = send(RequestConfig::baidu("x", ""), options);
    EXPECT_FALSE(tooLarge.isSuccess());
}

TEST_F(WireTest, SilenceEndsInATimeOut)
{
    // With setSilent(true) the server sends no reply.
    m_server.setSilent(true);
    RequestProvider::Options options;
    // A short transfer timeout keeps the test quick; the failure must carry exactly the text
    // "timed out".
    options.transferTimeout = 300ms;
    const RequestResult result = send(RequestConfig::baidu("x", ""), options);
    EXPECT_FALSE(result.isSuccess());
    EXPECT_EQ(result.failure, QLatin1String("timed out"));
}

TEST_F(WireTest, NoServerIsAFailureThatDoesNotNameTheAddress)
{
    // The address is read before the server stops, so the request goes to a port where nothing
    // listens.
    const QUrl closed = m_server.baseUrl();
    m_server.stop();
    m_endpoints.ocrServer = closed;
    const RequestResult result = send(RequestConfig::baidu("x", ""));
    EXPECT_FALSE(result.isSuccess());
    // The failure text must name neither the host nor the port.
    EXPECT_FALSE(result.failure.contains("127.0.0.1"));
    EXPECT_FALSE(result.failure.contains(QString::number(closed.port())));
}

// --- Recognition roads ------------------------------------------------------------------------

struct RoadCase
{
    const char *name;
    OcrModeType mode;
    GoogleRoad googleRoad;
    // std::type_info cannot be copied, so each case holds the address of the static type_info
    // object.
    const std::type_info *road;
};

void PrintTo(const RoadCase &c, std::ostream *out)
{
    *out << c.name;
}

class RoadChoice : public ::testing::TestWithParam<RoadCase>
{
};

TEST_P(RoadChoice, EachEngineAndGoogleRoadHasAClientOfItsOwn)
{
    QTemporaryDir dir;
    // A fresh defaults file in a temporary directory, so the mode set below is the only state that
    // counts.
    LumenoObject state(UserDefaults(dir.path() + "/defaults.json"));
    state.setOcrModeType(GetParam().mode);
    Endpoints endpoints;
    endpoints.googleRoad = GetParam().googleRoad;
    const std::shared_ptr<RecognitionClient> client = makeRecognitionClient(state, endpoints, {});
    ASSERT_TRUE(client);
    const RecognitionClient &road = *client;
    // typeid on a reference to a polymorphic base yields the dynamic type, so this compares the
    // concrete class that was created.
    EXPECT_EQ(typeid(road), *GetParam().road);
}

// On the Baidu engine the Google road is ignored. On the Google engine, "server" picks the OCR
// client of the maker's server and "vision" picks the Cloud Vision client.
INSTANTIATE_TEST_SUITE_P(
    Engines, RoadChoice,
    ::testing::Values(RoadCase{"baidu", OcrModeType::baidu, GoogleRoad::vision,
                               &typeid(BaiduRecognitionClient)},
                      RoadCase{"baiduWhateverTheGoogleRoad", OcrModeType::baidu, GoogleRoad::server,
                               &typeid(BaiduRecognitionClient)},
                      RoadCase{"googleOnTheServer", OcrModeType::google, GoogleRoad::server,
                               &typeid(GoogleOCRRecognitionClient)},
                      RoadCase{"googleCloudVision", OcrModeType::google, GoogleRoad::vision,
                               &typeid(VisionRecognitionClient)}),
    [](const auto &info) { return std::string(info.param.name); });

// The same replies read by each road: the two roads of the maker's server part only on "999" as
// text and on printing a non-200 reply.
struct ReaderCase
{
    const char *name;
    // The static reply handler of one road, so each case runs that road's own reader.
    RecognitionOutcome (*read)(const RequestResult &);
    int status;
    QByteArray body;
    RecognitionOutcome::Kind kind;
    QString text;
    // Raw reply expected to be handed back for printing; empty when the road prints nothing.
    QByteArray printed;
};

void PrintTo(const ReaderCase &c, std::ostream *out)
{
    *out << c.name;
}

class ReplyReaders : public ::testing::TestWithParam<ReaderCase>
{
};

TEST_P(ReplyReaders, GiveTheirRoadsOutcome)
{
    const ReaderCase &c = GetParam();
    // A reply with the case's status and body and an empty failure, as though the request itself
    // had gone through.
    const RecognitionOutcome outcome = c.read({Response{c.status, c.body}, {}});
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_EQ(outcome.text, c.text);
    EXPECT_EQ(outcome.replyToPrint, c.printed);
}

using Kind = RecognitionOutcome::Kind;
const auto baiduReply = &BaiduRecognitionClient::handleBaiduReply;
const auto googleOcrReply = &GoogleOCRRecognitionClient::handleGoogleOCRReply;
const auto visionReply = &VisionRecognitionClient::handleVisionReply;
// A "999" status given as a string, with both a message and recognised text.
const QByteArray kText999 = R"({"status":"999","message":"Quota","data":{"text":"t"}})";
const QByteArray kBusy = R"({"status":503})";

// A 429 inside a 200 reply gives the fixed unreachable alert on the Baidu road but the server's
// own message on the Google OCR road. Vision joins the descriptions with nothing between them, so
// "a" and "b" give "ab".
INSTANTIATE_TEST_SUITE_P(
    Roads, ReplyReaders,
    ::testing::Values(
        ReaderCase{"baiduText999", baiduReply, 200, kText999, Kind::recognised, "t", {}},
        ReaderCase{"googleOcrText999", googleOcrReply, 200, kText999, Kind::alert, "Quota", {}},
        ReaderCase{"baidu429",
                   baiduReply,
                   200,
                   R"({"status":429})",
                   Kind::alert,
                   kServerUnreachableMessage,
                   {}},
        ReaderCase{"googleOcr429",
                   googleOcrReply,
                   200,
                   R"({"status":429,"message":"Busy"})",
                   Kind::alert,
                   "Busy",
                   {}},
        ReaderCase{"baiduNon200", baiduReply, 503, kBusy, Kind::serverUnreachable, {}, {}},
        ReaderCase{
            "googleOcrNon200", googleOcrReply, 503, kBusy, Kind::serverUnreachable, {}, kBusy},
        ReaderCase{"visionNon200", visionReply, 503, kBusy, Kind::serverUnreachable, {}, kBusy},
        ReaderCase{
            "visionText",
            visionReply,
            200,
            R"({"responses":[{"textAnnotations":[{"description":"a"},{"description":"b"}]}]})",
            Kind::recognised,
            "ab",
            {}}),
    [](const auto &info) { return std::string(info.param.name); });

// What each road's request step sends and prints for one canned reply.
struct EngineCase
{
    const char *name;
    // Calls one road's static recognize entry point with the provider and the completion.
    std::function<void(RequestProvider &, RecognitionClient::Completion)> recognize;
    QByteArray reply;
    QByteArray path;
    QJsonObject body; // empty: the body is not compared
    // The exact output expected while the request runs.
    QString printed;
};

void PrintTo(const EngineCase &c, std::ostream *out)
{
    *out << c.name;
}

class EngineRequests : public WireTest, public ::testing::WithParamInterface<EngineCase>
{
};

TEST_P(EngineRequests, SendTheirRequestAndPrintTheirLines)
{
    const EngineCase &c = GetParam();
    m_server.setReply(200, c.reply);
    // A provider of its own that lives until the outcome has arrived.
    const auto provider = RequestProvider::create(m_endpoints);
    std::optional<RecognitionOutcome> outcome;
    // Captures output from here on; it must hold exactly the lines the road prints.
    test::OutputCapture output;
    c.recognize(*provider, [&](const RecognitionOutcome &o) { outcome = o; });
    // The outcome must arrive through the event loop, not from inside the recognize call.
    EXPECT_FALSE(outcome) << "answered from within the call";
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 20000));
    EXPECT_EQ(outcome->kind, RecognitionOutcome::Kind::recognised);
    EXPECT_EQ(output.text(), c.printed);
    const HttpRequest request = onlyRequest();
    EXPECT_EQ(request.path, c.path);
    if (!c.body.isEmpty()) {
        EXPECT_EQ(QJsonDocument::fromJson(request.body).object(), c.body);
    }
}

// Reply of the maker's server with the recognised text "Hi".
const QByteArray kServerText = R"({"status":200,"data":{"text":"Hi"}})";

// Both server roads print the recognised text and a newline, while Vision prints nothing. Google
// OCR sends an empty languageIndex, and the Vision body is left uncompared because the wire test
// checks it.
INSTANTIATE_TEST_SUITE_P(
    Roads, EngineRequests,
    ::testing::Values(
        EngineCase{"baidu",
                   [](RequestProvider &provider, RecognitionClient::Completion done) {
                       BaiduRecognitionClient::recognizeWithBaidu("QUJD", "FRA", provider, done);
                   },
                   kServerText, "/api/ocr/GetBaiduOcrTextNew",
                   QJsonObject{{"imageBase64", "QUJD"}, {"languageIndex", "FRA"}}, "Hi\n"},
        EngineCase{"googleOcr",
                   [](RequestProvider &provider, RecognitionClient::Completion done) {
                       GoogleOCRRecognitionClient::recognizeWithGoogle("QUJD", provider, done);
                   },
                   kServerText, "/api/ocr/GetOcrText",
                   QJsonObject{{"imageBase64", "QUJD"}, {"languageIndex", ""}}, "Hi\n"},
        EngineCase{"vision",
                   [](RequestProvider &provider, RecognitionClient::Completion done) {
                       VisionRecognitionClient::recognizeWithGoogle("QUJD", "k", provider, done);
                   },
                   R"({"responses":[{"textAnnotations":[{"description":"Hi"}]}]})",
                   "/v1/images:annotate",
                   {},
                   ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(VisionRecognition, WithoutAKeyNothingIsSentAndTheAnswerComesLater)
{
    test::FakeHttpServer server;
    ASSERT_TRUE(server.start().ok);
    Endpoints endpoints;
    endpoints.vision = server.baseUrl();
    const auto provider = RequestProvider::create(endpoints);
    std::optional<RecognitionOutcome> outcome;
    // With an empty key nothing may be sent, yet the missingApiKey outcome must still arrive later
    // through the event loop rather than from within the call.
    VisionRecognitionClient::recognizeWithGoogle("QUJD", QString(), *provider,
                                                 [&](const RecognitionOutcome &o) { outcome = o; });
    EXPECT_FALSE(outcome);
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 20000));
    EXPECT_EQ(outcome->kind, RecognitionOutcome::Kind::missingApiKey);
    // The fake server must have recorded no request at all.
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
