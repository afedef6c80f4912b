/*
 * Builds the request and acknowledgement documents as plain text. Each document starts with the
 * XML declaration, nests elements with tab indentation and newline endings, and places values
 * unescaped. EdiRequest and AuthRequest give the two shared layouts; the public functions only
 * choose the name, login ID, option values and condition passed to them.
 */
#include "keelbox/session/documents.h"

namespace keelbox {
namespace {

// Element("\t", "NAME", "LOGIN") gives "\t<NAME>LOGIN</NAME>\n"; the value is appended as it is,
// so a '<' or '&' in it goes out unchanged.
std::string Element(std::string_view indent, std::string_view name, std::string_view value) {
    std::string text(indent);
    text.append("<").append(name).append(">").append(value);
    text.append("</").append(name).append(">\n");
    return text;
}

// These are views, so the strings they refer to must live until EdiRequest returns;
// SendMessageDocument keeps its composed name in a local for that reason.
struct RequestValues {
    std::string_view name;
    std::string_view loginId;
    std::string_view fileName;
    std::string_view fileSize;
    RequestFields condition;
};

// The layout every EDIREQUEST shares: NAME, LOGINID, OPTION, CONDITION.
std::string EdiRequest(const RequestValues& v) {
    std::string doc(kXmlDeclaration);
    doc += "<EDIREQUEST>\n";
    doc += Element("\t", "NAME", v.name);
    doc += Element("\t", "LOGINID", v.loginId);
    doc += "\t<OPTION>\n";
    doc += Element("\t\t", "FILENAME", v.fileName);
    doc += Element("\t\t", "FILESIZE", v.fileSize);
    doc += "\t</OPTION>\n\t<CONDITION>\n";
    doc += Element("\t\t", "USERID", v.condition.userId);
    doc += Element("\t\t", "TYPE", v.condition.type);
    doc += Element("\t\t", "STATUS", v.condition.status);
    doc += Element("\t\t", "MSGNAME", v.condition.msgName);
    doc += Element("\t\t", "TIME", v.condition.time);
    doc += Element("\t\t", "COMP", v.condition.comp);
    doc += Element("\t\t", "IPMID", v.condition.ipmId);
    // The closing tag gets no trailing newline, while the declaration line ends in "\r\n".
    doc += "\t</CONDITION>\n</EDIREQUEST>";
    return doc;
}

// The password-change and save elements are always written empty, so every AUTHREQUEST has the
// same seven CONDITION elements.
std::string AuthRequest(std::string_view name, std::string_view loginId, std::string_view userId,
                        std::string_view password, std::string_view type) {
    std::string doc(kXmlDeclaration);
    doc += "<AUTHREQUEST>\n";
    doc += Element("\t", "NAME", name);
    doc += Element("\t", "LOGINID", loginId);
    doc += "\t<CONDITION>\n";
    doc += Element("\t\t", "USERID", userId);
    doc += Element("\t\t", "PASSWD", password);
    doc += Element("\t\t", "OLDPASSWD", "");
    doc += Element("\t\t", "NEWPASSWD", "");
    doc += Element("\t\t", "TYPE", type);
    doc += Element("\t\t", "SNDSAVE", "");
    doc += Element("\t\t", "RCVSAVE", "");
    doc += "\t</CONDITION>\n</AUTHREQUEST>";
    return doc;
}

// A copy with COMP and IPMID cleared; the other five condition values pass through unchanged.
RequestFields ResultListCondition(const RequestFields& fields) {
    RequestFields condition = fields;
    condition.comp.clear();
    condition.ipmId.clear();
    return condition;
}

}  // namespace

std::string VersionTag(std::string_view appTypeCode) {
    // VersionTag("AB") gives "AB2115".
    if (appTypeCode.empty()) return "VER2115";
    return std::string(appTypeCode) + "2115";
}

std::string NameSuffix(std::string_view appTypeCode) {
    if (appTypeCode.empty()) return {};
    return "_" + std::string(appTypeCode);
}

std::string AcknowledgementDocument(std::string_view type, std::string_view code,
                                    std::string_view msg) {
    std::string doc(kXmlDeclaration);
    doc += "<ACK>\n";
    doc += Element("\t", "TYPE", type);
    doc += Element("\t", "CODE", code);
    doc += Element("\t", "MSG", msg);
    doc += "</ACK>";
    return doc;
}

std::string LoginDocument(std::string_view versionTag, std::string_view userId,
                          std::string_view password) {
    // For a login, the LOGINID element carries the version tag, and TYPE is always "I".
    return AuthRequest("LOGIN", versionTag, userId, password, "I");
}

std::string LogoutDocument(std::string_view loginId) {
    // A logout sends USERID, PASSWD and TYPE empty and identifies the session only by its login
    // ID.
    return AuthRequest("LOGOUT", loginId, "", "", "");
}

std::string SendMessageDocument(std::string_view suffix, std::string_view loginId,
                                std::string_view fileName, std::string_view fileSize) {
    const std::string name = std::string(kSendMessageName) + std::string(suffix);
    // The default condition writes all seven CONDITION elements empty.
    return EdiRequest({name, loginId, fileName, fileSize, {}});
}

std::string ReceiveMessageDocument(std::string_view suffix, std::string_view loginId,
                                   const RequestFields& fields) {
    const std::string name = std::string(kReceiveMessageName) + std::string(suffix);
    // A receive request leaves FILENAME and FILESIZE empty and sends the caller's condition in
    // full.
    return EdiRequest({name, loginId, "", "", fields});
}

std::string DeliveryResultsDocument(std::string_view loginId, const RequestFields& fields) {
    // The result-list names take no AppTypeCode suffix, unlike SEND_MSG and RECEIVE_MSG.
    return EdiRequest({kDeliveryResultsName, loginId, "", "", ResultListCondition(fields)});
}

std::string ReceiptResultsDocument(std::string_view loginId, const RequestFields& fields) {
    return EdiRequest({kReceiptResultsName, loginId, "", "", ResultListCondition(fields)});
}

std::string GeneralDocument(std::string_view name, std::string_view loginId,
                            std::string_view fileName, std::string_view fileSize) {
    return EdiRequest({name, loginId, fileName, fileSize, {}});
}

}  // namespace keelbox
