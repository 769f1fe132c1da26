/** A random version 4 UUID, 36 lower-case characters, from the platform's secure random source. */
export function newId(): string {
  return crypto.randomUUID();
}

/** Now, as integer milliseconds since 1970-01-01 UTC. */
export function nowMs(): number {
  return Date.now();
}
