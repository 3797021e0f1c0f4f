// The host's side of the bridge for unit tests, speaking the real wire format: http answers are
// streamed as chunks ending in a 0 byte, then the single byte 1; failures reject with plain values.
import type { HostBridge, InvokeArgs } from '../../src/lib/bridge';

export interface FeedAnswer {
  status?: number;
  statusText?: string;
  headers?: [string, string][];
  url?: string;
  body?: string | Uint8Array;
  /** The host refuses the request when it is prepared. */
  refuse?: unknown;
  /** A body read fails with this value. */
  readError?: unknown;
  /** The body reads answer these bytes as they stand, in order. */
  rawReads?: Uint8Array[];
}

export type Feed = FeedAnswer | (() => FeedAnswer | Promise<FeedAnswer>);

export interface Call {
  cmd: string;
  args: any;
}

export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

export function feedOf(rows: unknown): FeedAnswer {
  return { status: 200, body: JSON.stringify(rows) };
}

export class FakeHost {
  calls: Call[] = [];
  feed: Feed = feedOf([]);
  connect: (args: any) => Promise<unknown> = () => Promise.resolve(null);
  chunkSize = 5;

  private nextRid = 1;
  private requests = new Map<number, Promise<FeedAnswer>>();
  private bodies = new Map<number, { rest: Uint8Array; readError?: unknown; rawReads?: Uint8Array[] }>();

  install(): this {
    const bridge: HostBridge = {
      metadata: { currentWindow: { label: 'main' } },
      invoke: (cmd, args) => {
        this.calls.push({ cmd, args });
        return this.answer(cmd, args);
      },
    };
    window.__TARVEL__ = bridge;
    return this;
  }

  callsOf(cmd: string): Call[] {
    return this.calls.filter((call) => call.cmd === cmd);
  }

  /** Body handles that are still held: neither read to their end nor released. */
  heldBodies(): number[] {
    return [...this.bodies.keys()];
  }

  /** Body handles that were released early. */
  released(): number[] {
    return this.callsOf('plugin:http|fetch_cancel_body').map((call) => call.args.rid);
  }

  private async answer(cmd: string, args: any): Promise<unknown> {
    switch (cmd) {
      case 'connect':
        return this.connect(args);
      case 'plugin:window|minimize':
      case 'plugin:window|close':
        return null;
      case 'plugin:http|fetch': {
        const answer = await (typeof this.feed === 'function' ? this.feed() : this.feed);
        if (answer.refuse !== undefined) throw answer.refuse;
        const rid = this.nextRid++;
        this.requests.set(rid, Promise.resolve({ url: args.clientConfig.url, ...answer }));
        return rid;
      }
      case 'plugin:http|fetch_send': {
        const answer = await this.requests.get(args.rid);
        if (!answer) throw 'unknown request';
        const body = typeof answer.body === 'string' ? new TextEncoder().encode(answer.body) : (answer.body ?? new Uint8Array());
        const rid = this.nextRid++;
        this.bodies.set(rid, { rest: body, readError: answer.readError, rawReads: answer.rawReads?.slice() });
        return {
          status: answer.status ?? 200,
          statusText: answer.statusText ?? '',
          url: answer.url,
          headers: answer.headers ?? [],
          rid,
        };
      }
      case 'plugin:http|fetch_read_body': {
        const body = this.bodies.get(args.rid);
        if (!body) throw 'unknown body';
        if (body.readError !== undefined) throw body.readError;
        if (body.rawReads) return body.rawReads.shift()!.slice().buffer;
        if (body.rest.length === 0) {
          this.bodies.delete(args.rid);
          return new Uint8Array([1]).buffer;
        }
        const chunk = body.rest.subarray(0, this.chunkSize);
        body.rest = body.rest.subarray(chunk.length);
        const out = new Uint8Array(chunk.length + 1);
        out.set(chunk);
        return out.buffer;
      }
      case 'plugin:http|fetch_cancel_body':
        this.bodies.delete(args.rid);
        return null;
      default:
        throw `unknown command ${cmd}`;
    }
  }
}

export type { InvokeArgs };
