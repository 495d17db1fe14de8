/*
 * Makes libsecret's asynchronous password operations blocking and bounded in time. lookup, remove
 * and add each hand Impl::run two functions: one starts the operation, the other reads its result
 * into a shared Call. run turns a private main context until onReady marks that Call finished or
 * time is up. A time-out cancels the operation and opens a quiet period, shared by the three
 * methods, in which none of them reaches the store.
 */
#include "platform/secretstore.h"

#include <algorithm>
#include <functional>

#include <libsecret/secret.h>

namespace {

using Clock = std::chrono::steady_clock;

// The tail of the deadline a cancelled call gets to unwind in, so the whole wait stays within it.
constexpr std::chrono::milliseconds kUnwind(250);

// Built once, since each operation must name the same schema to find the same items. With
// SECRET_SCHEMA_NONE the schema name takes part in matching, so renaming it would hide passwords
// stored earlier. The zeroed rest of the attribute array ends the list.
const SecretSchema *schema() {
    static const SecretSchema s = [] {
        SecretSchema schema{};
        schema.name = "com.aurelin.app.Password";
        schema.flags = SECRET_SCHEMA_NONE;
        schema.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        schema.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return schema;
    }();
    return &s;
}

// The state of one call. The completion callback holds its own reference, so a call that is
// abandoned after its deadline never touches a finished frame.
struct Call {
    std::function<void(GAsyncResult *, Call &)> finish;
    bool finished = false;
    // Refused until a finish function says otherwise; a call turned away in the quiet period
    // returns just this.
    SecretStatus status = SecretStatus::Refused;
    QByteArray data;
};

// Takes over the heap-held reference made in run and frees it on return, even if run has stopped
// waiting. finished is set last, once the result is written.
void onReady(GObject *, GAsyncResult *result, gpointer user) {
    std::unique_ptr<std::shared_ptr<Call>> call(static_cast<std::shared_ptr<Call> *>(user));
    (**call).finish(result, **call);
    (**call).finished = true;
}

gboolean raiseFlag(gpointer flag) {
    *static_cast<bool *>(flag) = true;
    return G_SOURCE_CONTINUE;
}

// Runs the context until the call has finished or the limit has passed.
bool iterateUntil(GMainContext *context, const Call &call, std::chrono::milliseconds limit) {
    bool expired = false;
    // A negative limit becomes 0 instead of wrapping to a huge unsigned interval.
    GSource *timer = g_timeout_source_new(guint(std::max<qint64>(0, limit.count())));
    g_source_set_callback(timer, raiseFlag, &expired, nullptr);
    g_source_attach(timer, context);
    while (!call.finished && !expired)
        g_main_context_iteration(context, TRUE);
    // The timer points at the local expired, so it must leave the context before this function
    // returns.
    g_source_destroy(timer);
    g_source_unref(timer);
    // Reply and timer can both be dispatched in one iteration; the reply then wins.
    return call.finished;
}

} // namespace

struct SecretServiceStore::Impl {
    std::chrono::milliseconds deadline;
    std::chrono::milliseconds quietPeriod;
    Clock::time_point quietUntil{};
    // Replies are dispatched here, never on the application's own loop, so waiting for one
    // cannot run unrelated application code in the middle of a call.
    GMainContext *context = g_main_context_new();

    using Start = std::function<void(GCancellable *, GAsyncReadyCallback, gpointer)>;
    std::shared_ptr<Call> run(const Start &start, std::function<void(GAsyncResult *, Call &)> finish) {
        auto call = std::make_shared<Call>();
        call->finish = std::move(finish);
        if (Clock::now() < quietUntil) return call;
        GCancellable *cancellable = g_cancellable_new();
        // The operation reports to the context that is the thread's default when it starts, so the
        // push must come before start; otherwise the loop below would never see the reply.
        g_main_context_push_thread_default(context);
        start(cancellable, onReady, new std::shared_ptr<Call>(call));
        // Unwinding time comes out of the deadline: 2000 ms splits into 1750 and 250, 400 ms into
        // 300 and 100.
        const auto unwind = std::min(kUnwind, deadline / 4);
        if (!iterateUntil(context, *call, deadline - unwind)) {
            g_cancellable_cancel(cancellable);
            iterateUntil(context, *call, unwind);
            // A result that arrives during unwinding is dropped too, so a timed-out call reports
            // Refused with no data.
            call->status = SecretStatus::Refused;
            call->data.clear();
            quietUntil = Clock::now() + quietPeriod;
        }
        g_main_context_pop_thread_default(context);
        g_object_unref(cancellable);
        return call;
    }
};

SecretServiceStore::SecretServiceStore(std::chrono::milliseconds deadline,
                                       std::chrono::milliseconds quietPeriod)
    : d(std::make_unique<Impl>()) {
    d->deadline = deadline;
    d->quietPeriod = quietPeriod;
}

SecretServiceStore::~SecretServiceStore() {
    g_main_context_unref(d->context);
}

SecretLookup SecretServiceStore::lookup(const QString &service, const QString &account) {
    // Named buffers keep the pointers given to libsecret valid until run returns.
    const QByteArray s = service.toUtf8();
    const QByteArray a = account.toUtf8();
    const auto call = d->run(
        [&](GCancellable *cancellable, GAsyncReadyCallback ready, gpointer user) {
            secret_password_lookup(schema(), cancellable, ready, user, "service", s.constData(), "account",
                                   a.constData(), nullptr);
        },
        [](GAsyncResult *result, Call &call) {
            GError *error = nullptr;
            SecretValue *value = secret_password_lookup_binary_finish(result, &error);
            if (error) {
                g_error_free(error);
                call.status = SecretStatus::Refused;
            } else if (!value) {
                call.status = SecretStatus::NotFound;
            } else {
                gsize length = 0;
                const gchar *bytes = secret_value_get(value, &length);
                // Copied by explicit length, so zero bytes inside the secret survive, and before
                // the unref, which may free them.
                call.data = QByteArray(bytes, qsizetype(length));
                secret_value_unref(value);
                call.status = SecretStatus::Ok;
            }
        });
    return {call->status, call->data};
}

SecretStatus SecretServiceStore::remove(const QString &service, const QString &account) {
    const QByteArray s = service.toUtf8();
    const QByteArray a = account.toUtf8();
    return d
        ->run(
            [&](GCancellable *cancellable, GAsyncReadyCallback ready, gpointer user) {
                secret_password_clear(schema(), cancellable, ready, user, "service", s.constData(), "account",
                                      a.constData(), nullptr);
            },
            [](GAsyncResult *result, Call &call) {
                GError *error = nullptr;
                // False without an error means nothing matched.
                const bool removed = secret_password_clear_finish(result, &error);
                if (error) {
                    g_error_free(error);
                    call.status = SecretStatus::Refused;
                } else {
                    call.status = removed ? SecretStatus::Ok : SecretStatus::NotFound;
                }
            })
        ->status;
}

SecretStatus SecretServiceStore::add(const QString &service, const QString &account, const QByteArray &data) {
    const QByteArray s = service.toUtf8();
    const QByteArray a = account.toUtf8();
    // Only a readable title for the item; lookup and remove match on the two attributes.
    const QByteArray label = (service + QLatin1Char('/') + account).toUtf8();
    return d
        ->run(
            [&](GCancellable *cancellable, GAsyncReadyCallback ready, gpointer user) {
                SecretValue *value = secret_value_new(data.constData(), data.size(), "text/plain");
                secret_password_store_binary(schema(), SECRET_COLLECTION_DEFAULT, label.constData(), value,
                                             cancellable, ready, user, "service", s.constData(), "account",
                                             a.constData(), nullptr);
                secret_value_unref(value);
            },
            [](GAsyncResult *result, Call &call) {
                GError *error = nullptr;
                const bool stored = secret_password_store_finish(result, &error);
                if (error) g_error_free(error);
                call.status = stored && !error ? SecretStatus::Ok : SecretStatus::Refused;
            })
        ->status;
}
