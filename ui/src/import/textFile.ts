/**
 * A plain text file read, decoded and cleaned a slice at a time, and read
 * no further than the cut limit needs (UTF-8 is still checked to the end).
 */
import { SliceCleaner, type CleanedText } from './clean';
import { blobSource, decodeText } from './decode';

export async function cleanedTextFile(file: Blob): Promise<CleanedText> {
  let cleaner = new SliceCleaner();
  await decodeText(blobSource(file), () => {
    cleaner = new SliceCleaner();
    return (text) => cleaner.push(text);
  });
  return cleaner.finish();
}
