// The feedback answers: the inbox (inboxes, thread pages, a thread, removal, the unread count and
// the prompt's dismissal) and its setup (the setup page, enabling, the key, verification, an
// inbox's changes, integration prompts, the identity secret, the webhook test, deletion).
#include "FuzzKit.h"
#include "feedback/inbox/FeedbackRecords.h"
#include "feedback/inbox/FeedbackUnreadStore.h"
#include "feedback/setup/FeedbackSetupRecords.h"

using namespace fuzzkit;
QM_FUZZ_DECODERS(backend<FeedbackInboxesResponse>, backend<FeedbackThreadsResponse>, backend<FeedbackThreadDetail>,
                 backend<FeedbackRemovalResponse>, backend<FeedbackUnreadResponse>, backend<FeedbackPromptStore::Response>,
                 backend<FeedbackSetupResponse>, backend<FeedbackEnableResponse>, backend<FeedbackRotateKeyResponse>,
                 backend<FeedbackVerifyResponse>, backend<FeedbackInboxUpdateResponse>, backend<FeedbackIntegrationPromptsResponse>,
                 backend<FeedbackIdentitySecretResponse>, backend<FeedbackWebhookTestResponse>, backend<FeedbackInboxDeleteResponse>)
