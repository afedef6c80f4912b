#pragma once
// The request documents of a session, byte for byte. Every value passed in and every
// document returned is CP949 text as it goes on the wire; values are placed as they are.

#include <string>
#include <string_view>

namespace keelbox {

// The first line of every document.
inline constexpr std::string_view kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"KSC5601\"?>\r\n";

inline constexpr std::string_view kTypeAck = "ACK";
inline constexpr std::string_view kTypeNak = "NAK";
inline constexpr std::string_view kCodeSuccess = "00";

// Names of the general requests of the key exchange.
inline constexpr std::string_view kGetServerKey = "GET_SERVERKEY";
inline constexpr std::string_view kSendSessionKey = "SEND_SESSIONKEY";
inline constexpr std::string_view kSendMessageName = "SEND_MSG";
inline constexpr std::string_view kReceiveMessageName = "RECEIVE_MSG";
inline constexpr std::string_view kDeliveryResultsName = "GET_SENDRSLT";
inline constexpr std::string_view kReceiptResultsName = "GET_RECEIVERSLT";
// FILENAME of the reply that says nothing waits (with FILESIZE "0").
inline constexpr std::string_view kNoMessage = "NOMESSAGE";

// The CONDITION elements of the message and result-list requests, as CP949 bytes.
struct RequestFields {
    std::string userId;
    std::string type;
    std::string status;
    std::string msgName;
    std::string time;
    std::string comp;
    std::string ipmId;
};

// "VER2115" for an empty AppTypeCode, else the code followed by "2115".
std::string VersionTag(std::string_view appTypeCode);
// Empty for an empty AppTypeCode, else "_" and the code; only SEND_MSG and RECEIVE_MSG
// carry it.
std::string NameSuffix(std::string_view appTypeCode);

std::string AcknowledgementDocument(std::string_view type, std::string_view code,
                                    std::string_view msg);
std::string LoginDocument(std::string_view versionTag, std::string_view userId,
                          std::string_view password);
std::string LogoutDocument(std::string_view loginId);
std::string SendMessageDocument(std::string_view suffix, std::string_view loginId,
                                std::string_view fileName, std::string_view fileSize);
std::string ReceiveMessageDocument(std::string_view suffix, std::string_view loginId,
                                   const RequestFields& fields);
// COMP and IPMID are always sent empty in the result-list requests.
std::string DeliveryResultsDocument(std::string_view loginId, const RequestFields& fields);
std::string ReceiptResultsDocument(std::string_view loginId, const RequestFields& fields);
std::string GeneralDocument(std::string_view name, std::string_view loginId,
                            std::string_view fileName, std::string_view fileSize);

}  // namespace keelbox
