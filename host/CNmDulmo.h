#pragma once
/* The library's exports, as a host declares them. Texts are UTF-16: zero-terminated for the W
 * entry, BSTR (length-prefixed, freed with SysFreeString) for the other, and the host runtime's
 * reference-counted strings for CambiarTamanoW. On this platform every export uses the C calling
 * convention. No export lets an error out: a failing export reports it through the module's
 * messages (see VOpSetMessageHandler) and returns 0 or does nothing. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef char16_t* NmBSTR;
typedef int32_t (*NmMessageHandler)(void* context, int32_t kind, const char16_t* text,
                                    const char16_t* title);

/* Session start: returns the form's window handle, 0 when the session could not start. */
uintptr_t VOpLoadDllW(int32_t taskHandle, const char16_t* protocol, const char16_t* alias,
                      const char16_t* server, const char16_t* user, const char16_t* password,
                      const char16_t* company, const char16_t* extra,
                      const char16_t* clientVersion);
uintptr_t VOpLoadDll(int32_t taskHandle, NmBSTR protocol, NmBSTR alias, NmBSTR server, NmBSTR user,
                     NmBSTR password, NmBSTR company, NmBSTR extra, NmBSTR clientVersion);
void VOpUnLoadDll(void);

/* The .NET server's identity: a new BSTR into *value (the old value is not freed). */
void getServerGuidNet(NmBSTR* value);
void getServerNameNet(NmBSTR* value);
void getServerPublicT(NmBSTR* value);
/* A constant text owned by the module, into *value and as the result. */
const char16_t* getServerGuidNetW(const char16_t** value);
const char16_t* getServerNameNetW(const char16_t** value);
const char16_t* getServerPublicTW(const char16_t** value);

/* Width and height of the embedded form; ignored without a session. */
void CambiarTamano(int32_t width, int32_t height);
void CambiarTamanoW(const char16_t* width, const char16_t* height);
void CambiarAltura(int32_t height);

/* The BSTR layer. */
NmBSTR SysAllocString(const char16_t* text);
NmBSTR SysAllocStringLen(const char16_t* text, uint32_t length);
void SysFreeString(NmBSTR text);
uint32_t SysStringLen(NmBSTR text);

/* Where the module's messages, errors and questions go; null restores its own boxes. */
void VOpSetMessageHandler(NmMessageHandler handler, void* context);

#ifdef __cplusplus
}
#endif
