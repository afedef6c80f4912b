/* Keelbox: the communications library of the apartment-banking client.
 *
 * Every export runs one complete operation and returns one integer. Texts are 8-bit,
 * zero-terminated CP949 strings. root is the caller's registry root; an empty root gives -777.
 * Frame codes any export with a root may return: -777 root empty, -888 password prompt not
 * confirmed, -880 thread set-up failed, -889 the window could not be made. Calls must not
 * overlap. */
#ifndef WARDBANK_INTERFACES_KEELBOX_H
#define WARDBANK_INTERFACES_KEELBOX_H

#if defined(_WIN32)
#if defined(KEELBOX_BUILD)
#define KEELBOX_API __declspec(dllexport)
#else
#define KEELBOX_API __declspec(dllimport)
#endif
#define KEELBOX_CALL __cdecl
#else
#define KEELBOX_API __attribute__((visibility("default")))
#define KEELBOX_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The number of files sent (>= 1), 0 nothing to send, or a negative send result. */
KEELBOX_API int KEELBOX_CALL Send(const char* root);
/* The number of documents received (>= 1), 0 nothing waited, or a negative receive result. */
KEELBOX_API int KEELBOX_CALL Receive(const char* root);
/* 1 after the window ran with both results filled in, else a frame code. */
KEELBOX_API int KEELBOX_CALL SendReceive(const char* root, int* sendResult, int* receiveResult);
/* How far the upload of the last Send or SendReceive of this process got: 0 no byte of the
 * send file went out (the host cannot hold the documents), 1 the upload began but the host's
 * acknowledgement never came (it may hold them), 2 the host acknowledged the file. */
KEELBOX_API int KEELBOX_CALL LastSendStage(void);
/* Receive with conditions the user sets in the window. */
KEELBOX_API int KEELBOX_CALL ReReceive(const char* root);
/* mode 1: a plain receive; any other mode: a re-receive with the period, partner ID and
 * document name given here (the user still starts it). */
KEELBOX_API int KEELBOX_CALL ReReceiveEx(const char* root, const char* documentName,
                                         const char* partnerId, int mode, int fromYear,
                                         int fromMonth, int fromDay, int fromHour, int fromMinute,
                                         int unused, int toYear, int toMonth, int toDay,
                                         int toHour, int toMinute);
/* Delivery results (1 obtained or none waiting, -1 failed, -999 never began). */
KEELBOX_API int KEELBOX_CALL ResultReceiveNoDlg(const char* root);
/* Receipt results, as ResultReceiveNoDlg. */
KEELBOX_API int KEELBOX_CALL GetResultReceiveNoDlg(const char* root);
/* The delivery-result and receipt-result list windows: 0, or a frame code. */
KEELBOX_API int KEELBOX_CALL ResultReceive(const char* root);
KEELBOX_API int KEELBOX_CALL GetResultReceive(const char* root);
/* Logs in and out without a window: 1 done, -2 failed, -880. Port and time-out are decimal
 * texts, the time-out in seconds. */
KEELBOX_API int KEELBOX_CALL Login_NoneVisual(const char* userId, const char* password,
                                              const char* folder, const char* hostAddress,
                                              const char* port, const char* hostDisplayName,
                                              const char* timeout);
/* "LOGINID;<link>;V2.1.1.5,2115" into out (the ID plus 22 bytes): 100 with PPP enabled, else
 * 1, or -777. */
KEELBOX_API int KEELBOX_CALL GetRegInfo(const char* root, char* out);
/* Applies UPREG.DAT of the result folder and copies the result folder's path into out:
 * 1 done, 0 failed, or a frame code. Upgrade does the same. */
KEELBOX_API int KEELBOX_CALL RegistryUpdate(const char* root, char* out);
KEELBOX_API int KEELBOX_CALL Upgrade(const char* root, char* out);
/* The user-settings window: 1 closed with OK (the settings are written), 0 cancelled or the
 * window could not be made, or a frame code. */
KEELBOX_API int KEELBOX_CALL EnvSetup(const char* root);
/* Opens the dial-up connection of entry index (below 0: the configured one): 1 connected,
 * -666 no dial-up service, -777 settings incomplete, -888 the dial failed, or a frame code. */
KEELBOX_API int KEELBOX_CALL ConnectPPP(const char* root, int index);
/* Hangs up the entry's connection: 1 hung up or nothing connected, -888 another entry's
 * connection is up, -666 no dial-up service, or a frame code. */
KEELBOX_API int KEELBOX_CALL DisconnectPPP(const char* root, int index);

/* The modem settings window: 1 closed with OK (the settings are written), 0 cancelled or the
 * window could not be made, or a frame code. */
KEELBOX_API int KEELBOX_CALL CommSetup(const char* root);
/* The notice of the result folder in the text viewer, and the list of daily logs: 1 after the
 * window closed, 0 when it could not be made, or a frame code. */
KEELBOX_API int KEELBOX_CALL Information(const char* root);
KEELBOX_API int KEELBOX_CALL LogDisplay(const char* root);

#ifdef __cplusplus
}
#endif

#endif
