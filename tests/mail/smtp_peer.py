"""A loopback SMTP submission server for the mail tests.

Prints its port on the first line of standard output once it listens, and runs until standard input closes.
Every command it sees goes as one line to events.log in --folder (an AUTH line names the mechanism only,
followed by AUTH-OK or AUTH-REFUSED); every accepted message is written byte for byte to message-N.eml.
"""

import argparse
import asyncio
import hashlib
import hmac
import os
import secrets
import ssl
import sys

from aiosmtpd.smtp import MISSING, SMTP, AuthResult, auth_mechanism

ALL_MECHANISMS = ("CRAM-MD5", "PLAIN", "LOGIN")


def parse_options():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--folder", required=True)
    parser.add_argument("--cert", help="certificate chain; without it the server offers no STARTTLS")
    parser.add_argument("--key")
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--mechanisms", default=",".join(ALL_MECHANISMS), help="mechanisms to advertise")
    parser.add_argument("--refuse", default="", help="mechanisms that refuse even good credentials")
    parser.add_argument("--no-auth", action="store_true", help="advertise no AUTH and accept mail without it")
    parser.add_argument("--unavailable", default="", help="advertised mechanisms that answer 504 all the same")
    parser.add_argument("--reply", action="append", default=[],
                        help="STEP=TEXT: the reply to AUTH, MAIL, RCPT, 'RCPT address' (to that recipient only) "
                             "or DATA (after the data) instead of the usual")
    parser.add_argument("--greeting", help="a refusal sent to every connection instead of the greeting")
    parser.add_argument("--silent", action="store_true", help="accept connections and never answer")
    parser.add_argument("--implicit-tls", action="store_true", help="TLS from the first byte instead of STARTTLS")
    parser.add_argument("--size", type=int, default=0, help="the SIZE limit to announce and enforce")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--stall-after-data", action="store_true", help="take the data and never answer it")
    parser.add_argument("--mail-delay-ms", type=int, default=0, help="wait this long before answering MAIL FROM")
    return parser.parse_args()


class Recorder:
    def __init__(self, folder, replies, stall=False, mail_delay_ms=0):
        self.folder = folder
        self.replies = replies
        self.stall = stall
        self.mail_delay_ms = mail_delay_ms
        self.messages = 0

    def note(self, line):
        with open(os.path.join(self.folder, "events.log"), "a", encoding="utf-8") as log:
            log.write(line + "\n")

    async def handle_AUTH(self, server, session, envelope, args):
        return self.replies.get("AUTH", MISSING)

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        if self.mail_delay_ms:
            await asyncio.sleep(self.mail_delay_ms / 1000)
        if "MAIL" in self.replies:
            return self.replies["MAIL"]
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if "RCPT" in self.replies:
            return self.replies["RCPT"]
        if "RCPT " + address in self.replies:
            return self.replies["RCPT " + address]
        envelope.rcpt_tos.append(address)
        envelope.rcpt_options.extend(rcpt_options)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.stall:
            self.note("DATA")
            await asyncio.sleep(3600)
        if "DATA" in self.replies:
            self.note("DATA")
            return self.replies["DATA"]
        self.messages += 1
        with open(os.path.join(self.folder, f"message-{self.messages}.eml"), "wb") as message:
            message.write(envelope.original_content)
        self.note("DATA")
        return "250 OK"


class NoAuthRecorder(Recorder):
    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        return [line for line in responses if not line[4:].upper().startswith("AUTH")]


class Peer(SMTP):
    def __init__(self, recorder, options, **kwargs):
        self.recorder = recorder
        self.options = options
        super().__init__(recorder, **kwargs)

    def connection_made(self, transport):
        if self._original_transport is None:
            self.recorder.note("CONNECT")
        super().connection_made(transport)

    async def smtp_EHLO(self, hostname):
        self.recorder.note("EHLO")
        with open(os.path.join(self.recorder.folder, "greeting-names.log"), "a", encoding="utf-8") as log:
            log.write((hostname or "") + "\n")
        await super().smtp_EHLO(hostname)

    async def smtp_STARTTLS(self, arg):
        self.recorder.note("STARTTLS")
        await super().smtp_STARTTLS(arg)

    async def smtp_AUTH(self, arg):
        mechanism = (arg or "").split(" ")[0].upper()
        self.recorder.note("AUTH " + mechanism)
        if mechanism in self.options.unavailable.split(","):
            await self.push("504 5.5.4 Unrecognized authentication type")
            self.recorder.note("AUTH-UNAVAILABLE")
            return
        await super().smtp_AUTH(arg)
        self.recorder.note("AUTH-OK" if self.session.authenticated else "AUTH-REFUSED")

    async def smtp_MAIL(self, arg):
        self.recorder.note("MAIL " + (arg or ""))
        await super().smtp_MAIL(arg)

    async def smtp_RCPT(self, arg):
        self.recorder.note("RCPT " + (arg or ""))
        await super().smtp_RCPT(arg)

    async def smtp_QUIT(self, arg):
        self.recorder.note("QUIT")
        await super().smtp_QUIT(arg)

    @auth_mechanism("CRAM-MD5")
    async def auth_CRAM_MD5(self, _, args):
        challenge = f"<{secrets.token_hex(8)}@localhost>".encode()
        reply = await self.challenge_auth(challenge)
        if reply is MISSING:
            return AuthResult(success=False, handled=True)
        user, _, digest = reply.partition(b" ")
        expected = hmac.new(self.options.password.encode(), challenge, hashlib.md5).hexdigest().encode()
        good = user == self.options.user.encode() and hmac.compare_digest(digest, expected)
        return AuthResult(success=good and "CRAM-MD5" not in self.options.refuse.split(","), handled=False)


def authenticator(options):
    def check(server, session, envelope, mechanism, login_password):
        good = (login_password.login == options.user.encode()
                and login_password.password == options.password.encode())
        return AuthResult(success=good and mechanism not in options.refuse.split(","), handled=False)
    return check


class Refusal(asyncio.Protocol):
    """Answers every connection with one line and closes it; or, without a line, never answers."""

    def __init__(self, recorder, line):
        self.recorder = recorder
        self.line = line

    def connection_made(self, transport):
        self.recorder.note("CONNECT")
        if self.line:
            transport.write(self.line.encode() + b"\r\n")
            transport.close()


def tls_context(options):
    if not options.cert:
        return None
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(options.cert, options.key)
    return context


async def serve(options):
    loop = asyncio.get_running_loop()
    replies = dict(reply.split("=", 1) for reply in options.reply)
    recorder = (NoAuthRecorder if options.no_auth else Recorder)(
        options.folder, replies, options.stall_after_data, options.mail_delay_ms
    )
    context = tls_context(options)
    starttls = context is not None and not options.implicit_tls
    advertised = [m for m in options.mechanisms.split(",") if m]
    limits = {"data_size_limit": options.size} if options.size else {}

    def protocol():
        if options.greeting or options.silent:
            return Refusal(recorder, options.greeting)
        return Peer(recorder, options, loop=loop, hostname="localhost", tls_context=context if starttls else None,
                    require_starttls=starttls, auth_required=not options.no_auth,
                    auth_require_tls=starttls, authenticator=authenticator(options),
                    auth_exclude_mechanism=[m for m in ALL_MECHANISMS if m not in advertised], **limits)

    server = await loop.create_server(protocol, "127.0.0.1", options.port,
                                      ssl=context if options.implicit_tls else None)
    print(server.sockets[0].getsockname()[1], flush=True)
    await loop.run_in_executor(None, sys.stdin.read)
    server.close()


if __name__ == "__main__":
    asyncio.run(serve(parse_options()))
