#include "bodysink.h"
#include "errornumbers.h"
#include "httptransport.h"
#include "mappingdocument.h"
#include "raisederror.h"
#include "soapclient.h"
#include "wsdlreader.h"

#include "answerwriter.h"
#include "cannedservice.h"
#include "decodertestobjects.h"
#include "faultwriter.h"
#include "wsdlwriter.h"

#include "ksv_config.h"

#include <QSemaphore>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QtEndian>
#include <QTest>
#include <QThread>
#include <QXmlStreamReader>

#include <sys/socket.h>
#include <zlib.h>

#include <atomic>
#include <optional>

using namespace soap;
using testsupport::CannedReply;
using testsupport::TestHttpServer;
using Routes = QList<QPair<QByteArray, CannedReply>>;

namespace {

const QUrl Endpoint(QStringLiteral("http://127.0.0.1:8803/emu2003/webservices/ElectionResults/soap"));
const QString Service = QStringLiteral(KSV_SERVICE_NAME);
const QString Schema = QStringLiteral(KSV_SCHEMA_NAMESPACE);

QString mapping(const QString &usings, const QString &types, const QString &service = Service)
{
    return QStringLiteral("<servicemapping><service name='%1'>%2<types>%3</types></service></servicemapping>")
        .arg(service, usings, types);
}
const QString Generic = QStringLiteral("<using PROGID='MSSOAP.GenericCustomTypeMapper30' cachable='0' ID='GCTM'/>");
const QString QueryResultType = QStringLiteral(
    "<type name='QueryResult' targetNamespace='" KSV_SCHEMA_NAMESPACE "' uses='GCTM' targetClassName='struct_QueryResult'/>");
const QString Mapping = mapping(Generic, QueryResultType);
const QString Country = QStringLiteral("getCountryResultsValnatt");

void initialise(SoapClient &client, const QUrl &wsdl, const QString &mapping = Mapping)
{
    client.initialise(wsdl.toString(), mapping, QStringLiteral(KSV_SERVICE_NAME), QStringLiteral(KSV_PORT_NAME),
                      QStringLiteral(KSV_SERVICE_NAMESPACE));
}

QByteArray answerWith(int records, const QString &operation = Country)
{
    std::vector<ResultRow> rows;
    for (int i = 0; i < records; ++i)
        rows.push_back(CannedService::row(QStringLiteral("name-%1").arg(i)));
    return AnswerWriter(WireStyle::Inline).write(operation, rows);
}

template<typename F>
RaisedError raisedBy(F &&f)
{
    try {
        f();
    } catch (const RaisedError &error) {
        return error;
    }
    return RaisedError(0, QStringLiteral("none"), QStringLiteral("nothing was raised"));
}

QByteArray rpc() { return WsdlWriter::write(Endpoint.toString()); }
QByteArray document() { return CannedService::documentLiteralWsdl(Endpoint); }

QByteArray replaced(QByteArray text, const QByteArray &from, const QByteArray &to)
{
    Q_ASSERT(text.contains(from));
    return text.replace(from, to);
}

// The rpc WSDL with every soap:body in that namespace, written as it stands in the document.
QByteArray rpcIn(const QByteArray &bodyNamespace)
{
    return replaced(rpc(), " namespace=\"" KSV_SERVICE_NAMESPACE "\"", " namespace=\"" + bodyNamespace + '"');
}

struct RecordingSink : public BodySink
{
    void begin(const HttpResponseHead &) override { ++begins; }
    void append(const char *data, qsizetype size) override { body.append(data, size); }
    QByteArray body;
    int begins = 0;
};

OutgoingRequest get(const QUrl &url) { OutgoingRequest request; request.url = url; return request; }

TransportLimits limitsOf(int timeoutMs, qint64 cap = 0)
{
    TransportLimits limits;
    limits.timeout = std::chrono::milliseconds(timeoutMs);
    limits.maxAnswerSize = cap > 0 ? cap : limits.maxAnswerSize;
    return limits;
}

// A gzip member around the raw deflate stream inside qCompress's zlib one (its length, head and
// checksum cut off).
QByteArray gzip(const QByteArray &data)
{
    QByteArray trailer(8, '\0');
    qToLittleEndian(quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size()))), trailer.data());
    qToLittleEndian(quint32(data.size()), trailer.data() + 4);
    return QByteArray("\x1f\x8b\x08\0\0\0\0\0\0\xff", 10) + qCompress(data).mid(6).chopped(4) + trailer;
}

QByteArray bigBody(qsizetype size)
{
    QByteArray body(size, 'x');
    for (qsizetype i = 0; i < size; i += 1000)
        body[i] = char('a' + (i / 1000) % 26);
    return body;
}

// A certificate for localhost alone (P-256, self-signed, valid from 2000 to 9999) that only these tests trust.
const QByteArray TestCertificate = "-----BEGIN CERTIFICATE-----\n"
    "MIIBYjCCAQegAwIBAgIBATAKBggqhkjOPQQDAjAUMRIwEAYDVQQDDAlsb2NhbGhv\nc3QwIBcNMDAwMTAxMDAwMDAwWhgPOTk5OTEyMzEyMzU5NTlaMBQxEjAQBgNVBAMM\n"
    "CWxvY2FsaG9zdDBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABOje+Eb5UndvHgER\n4PYKkSvqwWfAXNhXnoGEsHZCftQ45A5aAAxeybosxwhPlyb1O9YzK5DKDBFKqv7a\n"
    "7htGjYWjSDBGMBQGA1UdEQQNMAuCCWxvY2FsaG9zdDAPBgNVHRMBAf8EBTADAQH/\nMB0GA1UdDgQWBBQ8jx0fTWhK3Sz0Qf/F7eIxkgSemzAKBggqhkjOPQQDAgNJADBG\n"
    "AiEA4fXuSEghr3mzYQH/CYhFymRNkKa08KWFb3xkv9OghSMCIQD2eIoCYM1VrbjZ\nLsWfr5HfkGE/501X+9ff3GzN3Gpk+g==\n-----END CERTIFICATE-----\n";
const QByteArray TestKey = "-----BEGIN PRIVATE KEY-----\n"
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg74gfdVMpSPREnkcS\nz8K2U+Wl64W9fuoXVkJlZI2JbyWhRANCAATo3vhG+VJ3bx4BEeD2CpEr6sFnwFzY\n"
    "V56BhLB2Qn7UOOQOWgAMXsm6LMcIT5cm9TvWMyuQygwRSqr+2u4bRo2F\n-----END PRIVATE KEY-----\n";

// What the canned server cannot send, played to each connection on 127.0.0.1 in turn once its
// request has come: these bytes (over TLS if asked), then afterTls outside TLS, then a close
// unless keepOpen (then the client's own close is waited for).
struct RawReply
{
    QByteArray bytes;
    bool tls = false;
    QByteArray afterTls;
    bool keepOpen = false;
};

class RawServer
{
public:
    explicit RawServer(const RawReply &reply)
        : m_reply(reply)
    {
        QSemaphore listening;
        m_thread.reset(QThread::create([this, &listening] { serve(listening); }));
        m_thread->start();
        listening.acquire();
    }
    ~RawServer()
    {
        m_stop = true;
        m_thread->wait();
    }
    QUrl url() const { return QUrl(QStringLiteral("%1://localhost:%2/x").arg(m_reply.tls ? "https" : "http").arg(m_port)); }

private:
    struct Listener : QTcpServer
    {
        void incomingConnection(qintptr descriptor) override { next = descriptor; }
        qintptr next = -1;
    };

    void serve(QSemaphore &listening)
    {
        Listener listener;
        listener.listen(QHostAddress::LocalHost, 0);
        m_port = listener.serverPort();
        listening.release();
        while (!m_stop) {
            if (!listener.waitForNewConnection(50))
                continue;
            QSslSocket socket; // plain unless encrypted
            socket.setSocketDescriptor(listener.next);
            if (m_reply.tls) {
                socket.setLocalCertificate(QSslCertificate(TestCertificate));
                socket.setPrivateKey(QSslKey(TestKey, QSsl::Ec));
                socket.startServerEncryption();
            }
            if ((m_reply.tls && !socket.waitForEncrypted(5000)) || (!socket.bytesAvailable() && !socket.waitForReadyRead(5000)))
                continue;
            socket.write(m_reply.bytes);
            while (socket.bytesToWrite() + socket.encryptedBytesToWrite() > 0 && socket.waitForBytesWritten(5000)) {
            }
            ::send(int(listener.next), m_reply.afterTls.constData(), std::size_t(m_reply.afterTls.size()), MSG_NOSIGNAL);
            if (!m_reply.keepOpen)
                socket.disconnectFromHost();
            if (socket.state() != QAbstractSocket::UnconnectedState)
                socket.waitForDisconnected(5000);
        }
    }

    const RawReply m_reply;
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_stop{false};
    quint16 m_port = 0;
};

CannedReply inPieces(const QList<QByteArray> &pieces, int delayMs, bool chunked = false)
{
    CannedReply reply = CannedReply::ok({});
    reply.chunks = pieces;
    reply.chunkDelay = std::chrono::milliseconds(delayMs);
    reply.chunked = chunked;
    return reply;
}

} // namespace

Q_DECLARE_METATYPE(RawReply)

class TestSoapClient : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void exchanges_data();
    void exchanges();
    void wsdlDrivesTheCall_data();
    void wsdlDrivesTheCall();
    void mappingTypesInOrderWithNodesThatOutliveIt();
    void faultsWhateverTheStatus_data();
    void faultsWhateverTheStatus();
    void refusals_data();
    void refusals();
    void explicitProxyCarriesTheRequests();
    void deadlineCoversTheWholeCall_data();
    void deadlineCoversTheWholeCall();
    void oversizedWsdlIsRefusedWhileReading();
};

void TestSoapClient::initTestCase()
{
    QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
    trusting.addCaCertificate(QSslCertificate(TestCertificate));
    QSslConfiguration::setDefaultConfiguration(trusting);
}

void TestSoapClient::wsdlDrivesTheCall_data()
{
    QTest::addColumn<QByteArray>("wsdl"); // with the endpoint Endpoint
    QTest::addColumn<bool>("rpc");
    QTest::addColumn<QString>("bodyNamespace");
    QTest::addColumn<QString>("returnType");
    QTest::addColumn<QString>("argumentNamespace");
    const QString service = QStringLiteral(KSV_SERVICE_NAMESPACE);
    QTest::newRow("rpc/encoded") << rpc() << true << service << "ArrayOfQueryResult" << QString();
    // A namespace's markup characters are escaped: the request says what the WSDL said.
    QTest::newRow("rpc, & and ' in the namespace") << rpcIn("urn:x?a=1&amp;b='2'") << true << "urn:x?a=1&b='2'"
                                                  << "ArrayOfQueryResult" << QString();
    // Prefixes are the document's own business: other names, same meaning.
    QByteArray renamed = rpc();
    renamed.replace("xmlns:tns=", "xmlns:svc=").replace("\"tns:", "\"svc:");
    renamed.replace("xmlns:typens=", "xmlns:t=").replace("\"typens:", "\"t:");
    renamed.replace("wsdl:", "w:").replace("xmlns:wsdl=", "xmlns:w=");
    QTest::newRow("other prefixes") << renamed << true << service << "ArrayOfQueryResult" << QString();
    QTest::newRow("document/literal") << document() << false << Schema << "getCountyResultsValnattResponse" << Schema;
    // Unqualified local elements go out without a namespace; one by reference in its own.
    QTest::newRow("document/literal, unqualified") << replaced(document(), " elementFormDefault=\"qualified\"", "")
                                                   << false << Schema << "getCountyResultsValnattResponse" << QString();
    QTest::newRow("document/literal, by reference") << replaced(document(), "name=\"county\" type=\"xsd:string\"",
                                                                "xmlns:o=\"urn:o\" ref=\"o:county\"")
                                                    << false << Schema << "getCountyResultsValnattResponse" << "urn:o";
}

void TestSoapClient::wsdlDrivesTheCall()
{
    QFETCH(QByteArray, wsdl);
    QFETCH(bool, rpc);
    QFETCH(QString, bodyNamespace);
    QFETCH(QString, returnType);
    QFETCH(QString, argumentNamespace);
    // What the writer and decoder are told.
    const ServiceDescription description =
        WsdlReader(Service, QStringLiteral(KSV_PORT_NAME), QStringLiteral(KSV_SERVICE_NAMESPACE)).read(wsdl, {});
    QCOMPARE(description.endpoint, Endpoint);
    QCOMPARE(description.operations.size(), 4);
    QVERIFY(description.operations.value(QStringLiteral("getCountryResultsSlutsam")).parameters.isEmpty());
    const QString operation = QStringLiteral("getCountyResultsValnatt");
    const soap::OperationInfo county = description.operations.value(operation);
    QCOMPARE(county.parameters, (QList<QualifiedName>{{argumentNamespace, QStringLiteral("county")}}));
    QCOMPARE(county.answer.rpcStyle, rpc);
    QCOMPARE(county.answer.encodedUse, rpc);
    QCOMPARE(county.answer.bodyNamespace, bodyNamespace);
    QCOMPARE(county.answer.returnType, (QualifiedName{Schema, returnType}));
    QCOMPARE(county.answer.itemType, (QualifiedName{Schema, QStringLiteral("QueryResult")}));
    QCOMPARE(county.answer.returnPart, rpc ? QStringLiteral("return") : QStringLiteral("p"));

    // What goes on the wire, and what comes back.
    CannedService service;
    service.wsdlReply(CannedReply::ok(wsdl.replace(Endpoint.toString().toUtf8(), service.endpointUrl().toString().toUtf8())));
    service.reply(CannedReply::ok(rpc ? answerWith(3, operation) : QByteArray(
        "<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/'><e:Body><getCountyResultsValnattResponse xmlns='"
        KSV_SCHEMA_NAMESPACE "'><QueryResult><name>name-0</name></QueryResult><QueryResult><name>name-1</name></QueryResult>"
        "<QueryResult><name>name-2</name></QueryResult></getCountyResultsValnattResponse></e:Body></e:Envelope>")));
    SoapClient client(limitsOf(10000));
    initialise(client, service.wsdlUrl());
    auto factory = std::make_shared<TestFactory>();
    client.setClientProperty(QStringLiteral("GCTMObjectFactory"), factory);
    // Markup, entities, non-ASCII, blanks and line ends go out as the argument's text, and nothing else.
    const QString argument = QStringLiteral(" Västerås\r\n</county><x/> &amp; '\" €\t");
    QString argumentCopy = argument;
    const soap::Variant answer = client.invoke(operation, argumentCopy);
    QCOMPARE(argumentCopy, argument);
    QCOMPARE(int(answer.array().size()), 3);
    QCOMPARE(factory->nodes.size(), std::size_t(3));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(answer.array()[std::size_t(i)]->member(QStringLiteral("name")),
                 std::optional<QString>(QStringLiteral("name-%1").arg(i)));
    QVERIFY(client.faultCode().isEmpty());

    const auto requests = service.requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[0].path, service.wsdlUrl().path().toUtf8());
    const auto &call = requests[1];
    QCOMPARE(call.method, QByteArray("POST"));
    QCOMPARE(call.path, service.endpointUrl().path().toUtf8());
    QCOMPARE(call.header("SOAPAction"), QByteArray("\"" KSV_SERVICE_NAMESPACE "#getCountyResultsValnatt\""));
    QCOMPARE(call.header("Content-Type"), QByteArray("text/xml; charset=utf-8"));
    QVERIFY(call.body.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // Below Envelope and Body: the wrapper with its encodingStyle, the argument with its xsi:type.
    QXmlStreamReader reader(call.body);
    QStringList seen;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (seen.isEmpty()) // the Envelope binds the prefix of xsi:type's value
            QCOMPARE(reader.namespaceDeclarations().contains({QStringLiteral("xsd"), QStringLiteral("http://www.w3.org/2001/XMLSchema")}), rpc);
        const bool wrapper = reader.name() == operation;
        seen << QStringLiteral("{%1}%2").arg(reader.namespaceUri(), reader.name())
             << reader.attributes()
                    .value(wrapper ? "http://schemas.xmlsoap.org/soap/envelope/" : "http://www.w3.org/2001/XMLSchema-instance",
                           wrapper ? "encodingStyle" : "type").toString();
        if (seen.size() == 8)
            QCOMPARE(reader.readElementText(), argument);
    }
    QVERIFY(!reader.hasError());
    QCOMPARE(seen.mid(4), (QStringList{QStringLiteral("{%1}%2").arg(bodyNamespace, operation),
                                       rpc ? "http://schemas.xmlsoap.org/soap/encoding/" : "",
                                       QStringLiteral("{%1}county").arg(argumentNamespace), rpc ? "xsd:string" : ""}));
}

void TestSoapClient::faultsWhateverTheStatus_data()
{
    // A fault sets the fault code and string; any other answer with an error status is an HTTP error
    // naming the endpoint and clears them.
    QTest::addColumn<CannedReply>("reply");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text"); // a fault's string, or a part of the description
    const QByteArray fault = FaultWriter::write(SoapFault(QStringLiteral("Server"), QStringLiteral("Databasen svarar inte")));
    for (int status : {200, 400, 500}) {
        QTest::addRow("SOAP 1.1, %d", status) << CannedReply::withStatus(status, fault) << int(ErrorNumber::SoapFault)
                                              << "SOAP-ENV:Server" << "Databasen svarar inte";
        QTest::addRow("SOAP 1.1 without faultcode, %d", status)
            << CannedReply::withStatus(status, QByteArray(fault).replace("<faultcode>SOAP-ENV:Server</faultcode>", ""))
            << int(ErrorNumber::SoapFault) << QString() << "Databasen svarar inte";
        // A SOAP 1.2 answer to a SOAP 1.1 request is another version, whatever it holds.
        QTest::addRow("SOAP 1.2 fault, %d", status)
            << CannedReply::withStatus(status, "<env:Envelope xmlns:env='http://www.w3.org/2003/05/soap-envelope'><env:Body>"
                                               "<env:Fault/></env:Body></env:Envelope>")
            << int(ErrorNumber::VersionMismatch) << QString() << "SOAP 1.2";
    }
    QTest::newRow("500 HTML page")
        << CannedReply::withStatus(500, "<html><head><title>Error</title></head><body>Boom</body></html>", "text/html")
        << int(ErrorNumber::HttpStatus) << QString() << "HTTP-status 500 (Internal Server Error)";
    QTest::newRow("404 empty") << CannedReply::withStatus(404, "", "text/plain") << int(ErrorNumber::HttpStatus)
                               << QString() << "HTTP-status 404";
    QTest::newRow("500 with an answer, not a fault") << CannedReply::withStatus(500, answerWith(1))
                                                     << int(ErrorNumber::HttpStatus) << QString() << "500";
    CannedReply reason = CannedReply::withStatus(503, "", "text/plain");
    reason.reason = "Valnatten pausad";
    QTest::newRow("own reason phrase") << reason << int(ErrorNumber::HttpStatus) << QString() << "503 (Valnatten pausad)";
}

void TestSoapClient::faultsWhateverTheStatus()
{
    QFETCH(CannedReply, reply);
    QFETCH(int, number);
    QFETCH(QString, code);
    QFETCH(QString, text);
    CannedService service;
    SoapClient client(limitsOf(10000));
    initialise(client, service.wsdlUrl());
    // Each call starts afresh: the fault before it leaves nothing behind.
    service.reply(CannedReply::ok(FaultWriter::write(SoapFault(QStringLiteral("Client"), QStringLiteral("Fel")))));
    QCOMPARE(raisedBy([&] { client.invoke(Country); }).number(), ErrorNumber::SoapFault);
    QCOMPARE(client.faultCode(), QStringLiteral("SOAP-ENV:Client"));
    service.reply(reply);
    const RaisedError error = raisedBy([&] { client.invoke(Country); });
    QCOMPARE(error.number(), number);
    QCOMPARE(client.faultCode(), code);
    if (number == ErrorNumber::SoapFault) {
        QCOMPARE(error.description(), text);
        QCOMPARE(client.faultString(), text);
    } else {
        QVERIFY2(error.description().contains(text), qPrintable(error.description()));
        QVERIFY(error.description().contains(service.endpointUrl().toString()));
        QVERIFY(client.faultString().isEmpty());
    }
    service.reply(CannedReply::ok(answerWith(1)));
    client.invoke(Country);
    QVERIFY(client.faultCode().isEmpty());
    QVERIFY(client.faultString().isEmpty());
}

void TestSoapClient::refusals_data()
{
    // call: "invoke" (name: the operation, value: its argument if any), "connector" or "client"
    // (name: the property), "initialise" (name: the mapping document, read before the WSDL is
    // fetched) or "wsdl" (name: the WSDL served). An invocation also needs an initialised client.
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("initialised");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("number"); // 0: accepted
    QTest::addColumn<QString>("mentions");
    const auto row = [](const char *name, const char *call, bool initialised, const QString &property, const QVariant &value,
                        int number, const QString &mentions = {}) {
        QTest::newRow(name) << call << initialised << property << value << number << mentions;
    };
    const auto wsdlRow = [&](const char *name, const QByteArray &wsdl, int number, const QString &mentions) {
        row(name, "wsdl", false, QString::fromUtf8(wsdl), {}, number, mentions);
    };
    const auto mappingRow = [&](const char *name, const QString &text, int number, const QString &mentions) {
        row(name, "initialise", false, text, {}, number, mentions);
    };
    row("not initialised", "invoke", false, Country, {}, ErrorNumber::NotInitialised);
    row("unknown operation", "invoke", true, "getMunicipalityResults", {}, ErrorNumber::UnknownOperation);
    row("operation in other case", "invoke", true, Country.toLower(), {}, ErrorNumber::UnknownOperation);
    row("argument too many", "invoke", true, Country, "01", ErrorNumber::BadArgument);
    row("control character", "invoke", true, "getCountyResultsValnatt", "0\x01", ErrorNumber::BadArgument);
    row("current user", "connector", false, "ProxyServer", "<CURRENT_USER>", 0);
    row("no proxy", "connector", false, "ProxyServer", QString(), 0);
    row("auto proxy", "connector", false, "EnableAutoProxy", true, 0);
    row("proxy without port", "connector", false, "ProxyServer", "proxy.example", ErrorNumber::BadArgument);
    row("proxy port too big", "connector", false, "ProxyServer", "proxy:70000", ErrorNumber::BadArgument);
    row("auto proxy as text", "connector", false, "EnableAutoProxy", "true", ErrorNumber::BadArgument);
    row("connector name in other case", "connector", false, "proxyserver", "<CURRENT_USER>", ErrorNumber::UnknownProperty,
        "proxyserver");
    row("factory", "client", false, "GCTMObjectFactory", {}, 0);
    row("unknown client property", "client", false, "ServerHTTPRequest", {}, ErrorNumber::UnknownProperty,
        "ServerHTTPRequest");
    wsdlRow("not WSDL", "<definitions/>", ErrorNumber::WsdlInvalid, "wsdl:definitions");
    wsdlRow("DOCTYPE", "<?xml version='1.0'?><!DOCTYPE d [<!ENTITY e 'x'>]>" + rpc().mid(rpc().indexOf("<wsdl:definitions")),
            ErrorNumber::DoctypeRefused, "DOCTYPE");
    wsdlRow("no such service", replaced(rpc(), "<wsdl:service name=\"" KSV_SERVICE_NAME "\"", "<wsdl:service name=\"V\""),
            ErrorNumber::WsdlNoService, Service);
    wsdlRow("service in another namespace",
            replaced(rpc(), "targetNamespace=\"" KSV_SERVICE_NAMESPACE "\"", "targetNamespace=\"urn:other\""),
            ErrorNumber::WsdlNoService, KSV_SERVICE_NAMESPACE);
    wsdlRow("no such port", replaced(rpc(), "name=\"" KSV_PORT_NAME "\"", "name=\"Port1\""), ErrorNumber::WsdlNoPort,
            KSV_PORT_NAME);
    wsdlRow("no address", replaced(rpc(), "<soap:address", "<soap:nothing"), ErrorNumber::WsdlInvalid, "soap:address");
    wsdlRow("SOAP 1.2 only",
            replaced(replaced(rpc(), "<soap:address", "<s12:address"), "<wsdl:definitions",
                     "<wsdl:definitions xmlns:s12=\"http://schemas.xmlsoap.org/wsdl/soap12/\""),
            ErrorNumber::WsdlUnsupportedBinding, "SOAP 1.2");
    wsdlRow("binding missing", replaced(rpc(), "binding=\"tns:ElectionResultsBinding\"", "binding=\"tns:Gone\""),
            ErrorNumber::WsdlInvalid, "tns:Gone");
    wsdlRow("not a SOAP binding", replaced(rpc(), "<soap:binding ", "<soap:nonsense "), ErrorNumber::WsdlUnsupportedBinding,
            "SOAP 1.1");
    wsdlRow("unknown use", replaced(rpc(), "use=\"encoded\"", "use=\"compressed\""), ErrorNumber::WsdlUnsupportedBinding,
            "compressed");
    wsdlRow("document/encoded", replaced(document(), "use=\"literal\"", "use=\"encoded\""),
            ErrorNumber::WsdlUnsupportedBinding, "document/encoded");
    wsdlRow("operation not in the portType",
            replaced(rpc(), "name=\"getCountyResultsSlutsam\" parameterOrder", "name=\"Other\" parameterOrder"),
            ErrorNumber::WsdlInvalid, "getCountyResultsSlutsam");
    wsdlRow("truncated", rpc().left(rpc().size() / 2), ErrorNumber::MalformedXml, "rad");
    // What cannot be itself in a request is refused, named by its attribute.
    wsdlRow("namespace with a quote", rpcIn("urn:a&quot;&gt;&lt;x/&gt;"), ErrorNumber::WsdlInvalid, "namespace");
    wsdlRow("namespace with markup", rpcIn("urn:&lt;x&gt;"), ErrorNumber::WsdlInvalid, "namespace");
    wsdlRow("namespace of xmlns", rpcIn("http://www.w3.org/2000/xmlns/"), ErrorNumber::WsdlInvalid, "namespace");
    wsdlRow("encodingStyle with a tab", replaced(rpc(), "encodingStyle=\"http", "encodingStyle=\"a&#9;http"),
            ErrorNumber::WsdlInvalid, "encodingStyle");
    wsdlRow("part element's namespace", replaced(document(), "xmlns:typens=\"", "xmlns:typens=\"urn:a b"),
            ErrorNumber::WsdlInvalid, "element");
    wsdlRow("schema element's namespace", replaced(document(), "name=\"county\" type=\"xsd:string\"", "xmlns:b=\"{}\" ref=\"b:c\""),
            ErrorNumber::WsdlInvalid, "ref");
    wsdlRow("namespace with a bad escape", rpcIn("urn:a%zz"), ErrorNumber::WsdlInvalid, "namespace");
    wsdlRow("name no reader reads", replaced(rpc(), "part name=\"county\"", "part name=\"c&#xaa;\""), ErrorNumber::WsdlInvalid,
            "XML-namn");
    wsdlRow("name starting with a digit", replaced(rpc(), "part name=\"county\"", "part name=\"1c\""), ErrorNumber::WsdlInvalid,
            "XML-namn");
    wsdlRow("name in Swedish", replaced(rpc(), "part name=\"county\"", "part name=\"länskod\""), 0, "");
    wsdlRow("soapAction ending the line", replaced(rpc(), "#getCountyResultsValnatt\"", "#x\\&#13;&#10;X: y\""),
            ErrorNumber::WsdlInvalid, "soapAction");
    wsdlRow("location ending the line", replaced(rpc(), "/soap\"/>", "/soap&#13;&#10;X: y\"/>"), ErrorNumber::WsdlInvalid,
            "location");

    mappingRow("unknown ProgID",
               mapping("<using PROGID='MSSOAP.UDTMapper30' cachable='0' ID='UDT'/>",
                       "<type name='QueryResult' targetNamespace='urn:s' uses='UDT' targetClassName='x'/>"),
               ErrorNumber::UnknownTypeMapper, "MSSOAP.UDTMapper30");
    mappingRow("ProgID in other case", mapping(QString(Generic).replace("MSSOAP.Generic", "mssoap.generic"), QueryResultType),
               ErrorNumber::UnknownTypeMapper, "mssoap.genericCustom");
    mappingRow("type uses an undeclared mapper", mapping(Generic, QString(QueryResultType).replace("'GCTM'", "'OTHER'")),
               ErrorNumber::MappingInvalid, "OTHER");
    mappingRow("ID twice", mapping(Generic + Generic, QueryResultType), ErrorNumber::MappingInvalid, "GCTM");
    mappingRow("cachable neither 0 nor 1", mapping(QString(Generic).replace("'0'", "'yes'"), QueryResultType),
               ErrorNumber::MappingInvalid, "cachable");
    mappingRow("type without name", mapping(Generic, "<type targetNamespace='urn:s' uses='GCTM'/>"),
               ErrorNumber::MappingInvalid, "name");
    mappingRow("another service", mapping(Generic, QueryResultType, "Other"), ErrorNumber::MappingInvalid, Service);
    mappingRow("wrong root", "<mapping/>", ErrorNumber::MappingInvalid, "servicemapping");
    mappingRow("not XML", "<servicemapping><service", ErrorNumber::MappingInvalid, "rad");
    mappingRow("DOCTYPE in the mapping", "<!DOCTYPE servicemapping [<!ENTITY x 'y'>]>" + mapping(Generic, QueryResultType),
               ErrorNumber::MappingInvalid, "DOCTYPE");
}

void TestSoapClient::refusals()
{
    QFETCH(QString, call);
    QFETCH(bool, initialised);
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    QFETCH(int, number);
    QFETCH(QString, mentions);
    CannedService service;
    SoapClient client(limitsOf(10000));
    if (initialised)
        initialise(client, service.wsdlUrl());
    if (call == QLatin1String("wsdl"))
        service.wsdlReply(CannedReply::ok(name.toUtf8()));
    service.clearRequests();
    const RaisedError error = raisedBy([&] {
        QString argument = value.toString();
        if (call == QLatin1String("connector"))
            client.setConnectorProperty(name, value);
        else if (call == QLatin1String("client"))
            client.setClientProperty(name, std::make_shared<TestFactory>());
        else if (call == QLatin1String("initialise"))
            initialise(client, service.wsdlUrl(), name);
        else if (call == QLatin1String("wsdl"))
            initialise(client, service.wsdlUrl());
        else if (value.isValid())
            client.invoke(name, argument);
        else
            client.invoke(name);
    });
    QCOMPARE(error.number(), number);
    QVERIFY2(error.description().contains(mentions), qPrintable(error.description()));
    if (call == QLatin1String("wsdl") && number != 0)
        QVERIFY2(error.description().contains(service.wsdlUrl().toString()), qPrintable(error.description()));
    // Only a WSDL is fetched, and only when its turn comes.
    QCOMPARE(service.requests().size(), int(call == QLatin1String("wsdl")));
}

void TestSoapClient::explicitProxyCarriesTheRequests()
{
    // The test server stands in for the proxy: it sees absolute URLs on the request line.
    testsupport::TestHttpServer proxy;
    const QByteArray wsdlUrl = "http://wsdl.kestrova.invalid/emu2003/ElectionResults.wsdl";
    const QByteArray endpoint = "http://wsdl.kestrova.invalid/emu2003/ElectionResults";
    proxy.setReply(wsdlUrl, CannedReply::ok(WsdlWriter::write(QString::fromLatin1(endpoint))));
    proxy.setReply(endpoint, CannedReply::ok(answerWith(2)));
    SoapClient client(limitsOf(10000));
    client.setConnectorProperty(QStringLiteral("ProxyServer"), QStringLiteral("127.0.0.1:%1").arg(proxy.port()));
    initialise(client, QUrl(QString::fromLatin1(wsdlUrl)));
    client.setClientProperty(QStringLiteral("GCTMObjectFactory"), std::make_shared<TestFactory>());
    QCOMPARE(int(client.invoke(Country).array().size()), 2);
    const auto requests = proxy.requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[0].path, wsdlUrl);
    QCOMPARE(requests[1].path, endpoint);
}

void TestSoapClient::deadlineCoversTheWholeCall_data()
{
    QTest::addColumn<bool>("wsdlTrickles"); // else the answer is the slow part
    QTest::addColumn<int>("pieceDelayMs");
    QTest::addColumn<int>("decodeDelayMs"); // per record, in the factory
    QTest::newRow("WSDL trickling") << true << 20 << 0;
    QTest::newRow("answer trickling") << false << 20 << 0;
    QTest::newRow("answer slow to decode") << false << 0 << 5;
}

void TestSoapClient::deadlineCoversTheWholeCall()
{
    QFETCH(bool, wsdlTrickles);
    QFETCH(int, pieceDelayMs);
    QFETCH(int, decodeDelayMs);
    // Every piece comes well in time and each record is made at once, as it were; the whole
    // takes seconds.
    const auto trickled = [&](const QByteArray &body) {
        CannedReply reply = CannedReply::ok({});
        for (qsizetype at = 0; at < body.size(); at += body.size() / 60 + 1)
            reply.chunks.append(body.mid(at, body.size() / 60 + 1));
        reply.chunkDelay = std::chrono::milliseconds(pieceDelayMs);
        return reply;
    };
    CannedService service;
    service.reply(trickled(answerWith(400)));
    if (wsdlTrickles)
        service.wsdlReply(trickled(WsdlWriter::write(service.endpointUrl().toString())));
    SoapClient client(limitsOf(400));
    auto factory = std::make_shared<TestFactory>();
    factory->make = [decodeDelayMs](int) { return QThread::msleep(ulong(decodeDelayMs)), std::make_shared<TestRecord>(); };
    client.setClientProperty(QStringLiteral("GCTMObjectFactory"), factory);
    QElapsedTimer clock;
    clock.start();
    const RaisedError error = raisedBy([&] {
        initialise(client, service.wsdlUrl());
        clock.restart();
        client.invoke(Country);
    });
    QCOMPARE(error.number(), ErrorNumber::Timeout);
    QVERIFY2(error.description().contains(QLatin1String("400 millisekunder")), qPrintable(error.description()));
    QVERIFY2(clock.elapsed() >= 380 && clock.elapsed() < 1900, qPrintable(QString::number(clock.elapsed())));
}

void TestSoapClient::oversizedWsdlIsRefusedWhileReading()
{
    CannedService service;
    CannedReply huge = CannedReply::ok("<wsdl:definitions xmlns:wsdl='http://schemas.xmlsoap.org/wsdl/'>");
    huge.chunked = true; // no length announced: the limit must act on what arrives
    huge.chunks += QList<QByteArray>(20, QByteArray(1024 * 1024, ' '));
    service.wsdlReply(huge);
    SoapClient client(limitsOf(10000));
    const RaisedError error = raisedBy([&] { initialise(client, service.wsdlUrl()); });
    QCOMPARE(error.number(), ErrorNumber::AnswerTooLarge);
    QVERIFY2(error.description().contains(QLatin1String("WSDL")), qPrintable(error.description()));
}

void TestSoapClient::mappingTypesInOrderWithNodesThatOutliveIt()
{
    std::shared_ptr<soap::DomNode> node;
    {
        const auto document = soap::MappingDocument::parse(
            mapping(Generic, QueryResultType + "<type name='Other' targetNamespace='urn:b' uses='GCTM' targetClassName='x'/>"),
            Service);
        QCOMPARE(document.types().size(), std::size_t(2));
        QCOMPARE(document.types()[0].type, (QualifiedName{Schema, QStringLiteral("QueryResult")}));
        QCOMPARE(document.types()[1].type, (QualifiedName{QStringLiteral("urn:b"), QStringLiteral("Other")}));
        node = document.types().at(0).mappingNode;
    }
    QCOMPARE(node->nodeName(), QStringLiteral("type"));
    const auto attributes = node->attributes();
    QCOMPARE(attributes->getNamedItem(QStringLiteral("targetClassName"))->nodeValue(), QStringLiteral("struct_QueryResult"));
    QVERIFY(soap::MappingDocument::parse(QString(), Service).types().empty());
}

void TestSoapClient::exchanges_data()
{
    // The request goes to `url` (a path on the test server, or a whole URL), or to a raw server
    // when `raw` has bytes; the answer's body on success, or the error's number and a part of its
    // description ("@" stands for the URL).
    QTest::addColumn<QString>("url");
    QTest::addColumn<Routes>("routes");
    QTest::addColumn<RawReply>("raw");
    QTest::addColumn<int>("number"); // 0: success
    QTest::addColumn<QByteArray>("expected");
    const auto row = [](const char *name, const QString &url, const Routes &routes, int number, const QByteArray &expected) {
        QTest::newRow(name) << url << routes << RawReply() << number << expected;
    };
    const auto rawRow = [](const char *name, const RawReply &raw, int number, const QByteArray &expected) {
        QTest::newRow(name) << QString() << Routes() << raw << number << expected;
    };
    const auto at = [](const CannedReply &reply) { return Routes{{"/x", reply}}; };

    const QByteArray big = bigBody(3 * 1024 * 1024 + 17);
    CannedReply gzipped = CannedReply::ok(gzip(big));
    gzipped.headers.append({QByteArray("Content-Encoding"), QByteArray("gzip")});
    const QList<QByteArray> pieces{"<a>", "one", "two", "</a>"};
    row("small", "/x", at(CannedReply::ok("<a/>")), 0, "<a/>");
    row("empty", "/x", at(CannedReply::ok("")), 0, "");
    row("pieces with pauses", "/x", at(inPieces(pieces, 20)), 0, "<a>onetwo</a>");
    const QByteArray hexLetters(0xfa, 'x'); // a chunk size written with the letters a to f
    row("chunked transfer", "/x", at(inPieces({"<a>", hexLetters, "</a>"}, 20, true)), 0, "<a>" + hexLetters + "</a>");
    // Larger than the caller's queue, so the network side has to wait for the caller.
    row("larger than the queue", "/x", at(CannedReply::ok(big)), 0, big);
    row("gzip", "/x", at(gzipped), 0, big);
    // The body of a 500 may hold a SOAP Fault: it is an answer, not an error.
    row("500 is an answer", "/x", at(CannedReply::withStatus(500, "<fault/>")), 0, "<fault/>");
    row("one 301", "/r", {{"/r", CannedReply::redirect(301, "/end")}, {"/end", CannedReply::ok("<end/>")}}, 0, "<end/>");
    row("three 307", "/r", {{"/r", CannedReply::redirect(307, "/r1")}, {"/r1", CannedReply::redirect(307, "/r2")},
                            {"/r2", CannedReply::redirect(307, "/end")}, {"/end", CannedReply::ok("<end/>")}}, 0, "<end/>");

    row("redirect loop", "/r", {{"/r", CannedReply::redirect(302, "/r")}}, ErrorNumber::UnsafeRedirect, "@");
    row("redirect off HTTP", "/r", {{"/r", CannedReply::redirect(302, "file:///etc/passwd")}}, ErrorNumber::UnsafeRedirect,
        "file:///etc/passwd");
    // A body that ends with the connection: all of it, however much the client has not read yet.
    const QByteArray untilClosed = "HTTP/1.1 200 OK\r\n\r\n" + bigBody(64 * 1024);
    rawRow("closed after the whole answer", {untilClosed}, 0, bigBody(64 * 1024));
    rawRow("TLS, closed after the whole answer", {untilClosed, true}, 0, bigBody(64 * 1024));
    // A record that does not decrypt is a failure, not the end of the body, whatever comes after.
    rawRow("TLS broken after the answer", {"HTTP/1.1 200 OK\r\n\r\n<a/>", true, "garbage, not a TLS record", true},
           ErrorNumber::TlsFailure, "@");
    // What follows the last chunk is no answer: the connection goes, the next request takes a new one.
    rawRow("bytes after the last chunk",
           {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\n<a/>\r\n0\r\n\r\nHTTP/1.1 200 OK\r\n", false, {}, true},
           0, "<a/>");
    CannedReply cut = CannedReply::ok("<Envelope><Body>");
    cut.closeMidAnswer = true;
    row("closed mid-answer", "/x", at(cut), ErrorNumber::ConnectionClosed, "@");
    // Stopped at the cap while reading, not after all 8 MiB.
    row("over the cap, Content-Length", "/x", at(inPieces(QList<QByteArray>(64, bigBody(128 * 1024)), 0)),
        ErrorNumber::AnswerTooLarge, "@");
    row("over the cap, chunked", "/x", at(inPieces(QList<QByteArray>(64, bigBody(128 * 1024)), 0, true)),
        ErrorNumber::AnswerTooLarge, "@");

    // Heads two readers could read two ways, or without end, are refused.
    auto withFields = [](testsupport::HeaderList fields, bool chunked = false) {
        CannedReply reply = inPieces({"<a/>"}, 0, chunked);
        reply.headers = std::move(fields);
        return Routes{{"/x", reply}};
    };
    row("two lengths", "/x", withFields({{"Content-Length", "40"}}), ErrorNumber::TransportFailure, "@");
    row("length and chunked", "/x", withFields({{"Content-Length", "4"}}, true), ErrorNumber::TransportFailure, "@");
    row("fields without end", "/x", withFields(testsupport::HeaderList(120, {"X-A", "b"})), ErrorNumber::TransportFailure,
        "@");
    row("unknown coding", "/x", withFields({{"Content-Encoding", "br"}}), ErrorNumber::TransportFailure, "br");

    // A port that was free a moment ago: nothing listens there.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const QString closed = QStringLiteral("http://127.0.0.1:%1/x").arg(probe.serverPort());
    probe.close();
    row("refused", closed, {}, ErrorNumber::CannotConnect, "Kunde inte ansluta till @: anslutningen nekades");
    row("host not found", "http://nosuchhost.invalid/x", {}, ErrorNumber::HostNotFound, "@");
    row("ftp", "ftp://127.0.0.1/x", {}, ErrorNumber::UnsupportedUrl, "@");
    row("file", "file:///etc/passwd", {}, ErrorNumber::UnsupportedUrl, "/etc/passwd");
    row("no url", "", {}, ErrorNumber::UnsupportedUrl, "");
}

void TestSoapClient::exchanges()
{
    QFETCH(QString, url);
    QFETCH(Routes, routes);
    QFETCH(RawReply, raw);
    QFETCH(int, number);
    QFETCH(QByteArray, expected);
    TestHttpServer server;
    for (const auto &route : routes)
        server.setReply(route.first, route.second);
    std::optional<RawServer> rawServer;
    if (!raw.bytes.isEmpty())
        rawServer.emplace(raw);
    const QUrl target = rawServer ? rawServer->url() : url.startsWith(QLatin1Char('/')) ? server.url(url.toLatin1()) : QUrl(url);
    HttpTransport transport(limitsOf(5000, 4 * 1024 * 1024));
    RecordingSink sink;
    QElapsedTimer clock;
    clock.start();
    try {
        // Twice: what is kept of the first exchange must serve the second.
        for (int round = 0; round < 2; ++round) {
            sink = RecordingSink();
            const HttpResponseHead head = transport.exchange(get(target), sink);
            QCOMPARE(number, 0);
            QCOMPARE(head.status, rawServer ? 200 : routes.last().second.status);
            QCOMPARE(head.url, rawServer ? target : server.url(routes.last().first));
            QCOMPARE(sink.begins, 1);
            QVERIFY(sink.body == expected);
        }
        QVERIFY(rawServer || server.requests().at(0).header("Accept-Encoding").contains("gzip"));
    } catch (const RaisedError &error) {
        QCOMPARE(error.number(), number);
        const QString part = QString::fromUtf8(expected).replace(QLatin1Char('@'), target.toString());
        QVERIFY2(error.description().contains(part), qPrintable(error.description()));
    }
    QVERIFY(sink.body.size() <= transport.limits().maxAnswerSize);
    QVERIFY(server.requests().size() <= 40); // a redirect loop ends
    QVERIFY(clock.elapsed() < 5000);
}

QTEST_MAIN(TestSoapClient)
#include "tst_soapclient.moc"
