// Page side of the host's scoped HTTP facility: the request is made by the host, and its answer
// is wrapped in a standard Response whose body streams from the host chunk by chunk.
import { invoke } from './bridge';

interface SendAnswer {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
  rid: number;
}

export interface HostFetchInit {
  method?: string;
  headers?: [string, string][];
}

const NULL_BODY_STATUSES = new Set([101, 103, 204, 205, 304]);

// Each read answers the next chunk followed by the byte 0, or the single byte 1 at the end.
const MORE = 0;
const END = 1;

function toBytes(answer: unknown): Uint8Array {
  if (answer instanceof ArrayBuffer) return new Uint8Array(answer);
  if (ArrayBuffer.isView(answer)) return new Uint8Array(answer.buffer, answer.byteOffset, answer.byteLength);
  if (Array.isArray(answer)) return Uint8Array.from(answer as number[]);
  throw new TypeError('unexpected body chunk from the host');
}

function releaseBody(rid: number): void {
  invoke('plugin:http|fetch_cancel_body', { rid }).catch(() => {});
}

function bodyStream(rid: number): ReadableStream<Uint8Array> {
  return new ReadableStream<Uint8Array>({
    async pull(controller) {
      let bytes: Uint8Array;
      try {
        bytes = toBytes(await invoke('plugin:http|fetch_read_body', { rid }));
        if (bytes.length === 0 || (bytes[bytes.length - 1] !== MORE && bytes[bytes.length - 1] !== END)) {
          throw new TypeError('malformed body chunk from the host');
        }
      } catch (error) {
        releaseBody(rid);
        controller.error(error);
        return;
      }
      const chunk = bytes.subarray(0, bytes.length - 1);
      if (chunk.length > 0) controller.enqueue(chunk);
      if (bytes[bytes.length - 1] === END) controller.close();
    },
    cancel() {
      releaseBody(rid);
    },
  });
}

// The Response constructor accepts only 200 to 599, so other statuses (101, 103) are set on the
// object afterwards; `ok` is kept consistent with them.
function makeResponse(answer: SendAnswer, body: ReadableStream<Uint8Array> | null): Response {
  const constructible = answer.status >= 200 && answer.status <= 599;
  const response = new Response(body, {
    status: constructible ? answer.status : 200,
    statusText: answer.statusText,
    headers: answer.headers,
  });
  const fixed: PropertyDescriptorMap = { url: { value: answer.url } };
  if (!constructible) {
    fixed.status = { value: answer.status };
    fixed.ok = { value: false };
  }
  Object.defineProperties(response, fixed);
  return response;
}

export async function hostFetch(url: string, init: HostFetchInit = {}): Promise<Response> {
  const rid = await invoke<number>('plugin:http|fetch', {
    clientConfig: { method: (init.method ?? 'GET').toUpperCase(), url, headers: init.headers ?? [], data: null },
  });
  const answer = await invoke<SendAnswer>('plugin:http|fetch_send', { rid });
  if (NULL_BODY_STATUSES.has(answer.status)) {
    // Nothing will read this body; do not leave it held on the host.
    releaseBody(answer.rid);
    return makeResponse(answer, null);
  }
  return makeResponse(answer, bodyStream(answer.rid));
}
